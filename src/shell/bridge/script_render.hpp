// Fills the markers of a bridge script template.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lintavel {

// One value for a template: "__TEMPLATE_<name>__" takes `text` as a JSON literal (already written
// as JSON by the caller), "__RAW_<name>__" takes `text` as script source, unchanged.
struct ScriptValue {
  enum class Kind { json_literal, raw };
  std::string_view name;
  Kind kind;
  std::string text;
};

[[nodiscard]] ScriptValue template_value(std::string_view name, std::string json_literal);
[[nodiscard]] ScriptValue raw_value(std::string_view name, std::string script);

// Replaces every marker whose kind and name match one of `values`; other text is copied unchanged.
[[nodiscard]] std::string render_bridge_script(std::string_view script, std::span<const ScriptValue> values);

}  // namespace lintavel
