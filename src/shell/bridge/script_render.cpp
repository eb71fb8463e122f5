/*
 * Fills a template by finding each "__", asking match_marker whether a known marker starts there,
 * and copying the text between matches unchanged.
 */
#include "shell/bridge/script_render.hpp"

namespace lintavel {
namespace {

constexpr std::string_view kTemplatePrefix = "__TEMPLATE_";
constexpr std::string_view kRawPrefix = "__RAW_";
constexpr std::string_view kMarkerEnd = "__";

// The value for the marker starting at `at`, and the marker's length; nullptr when none applies.
const ScriptValue* match_marker(std::string_view script, std::size_t at, std::span<const ScriptValue> values,
                                std::size_t& marker_length) {
  // The first value whose prefix, name and closing "__" all match wins; the prefix follows the
  // value's kind, so a raw value never fills a __TEMPLATE_ marker.
  for (const ScriptValue& value : values) {
    const std::string_view prefix = value.kind == ScriptValue::Kind::raw ? kRawPrefix : kTemplatePrefix;
    const std::string_view rest = script.substr(at);
    if (rest.starts_with(prefix) && rest.substr(prefix.size()).starts_with(value.name) &&
        rest.substr(prefix.size() + value.name.size()).starts_with(kMarkerEnd)) {
      marker_length = prefix.size() + value.name.size() + kMarkerEnd.size();
      return &value;
    }
  }
  return nullptr;
}

}  // namespace

ScriptValue template_value(std::string_view name, std::string json_literal) {
  return ScriptValue{name, ScriptValue::Kind::json_literal, std::move(json_literal)};
}

ScriptValue raw_value(std::string_view name, std::string script) {
  return ScriptValue{name, ScriptValue::Kind::raw, std::move(script)};
}

std::string render_bridge_script(std::string_view script, std::span<const ScriptValue> values) {
  std::string out;
  out.reserve(script.size());
  std::size_t copied = 0;
  std::size_t at = script.find("__");
  while (at != std::string_view::npos) {
    std::size_t marker_length = 0;
    if (const ScriptValue* value = match_marker(script, at, values, marker_length)) {
      out.append(script.substr(copied, at - copied));
      out.append(value->text);
      // The search resumes after the marker, so inserted text is never scanned and any "__" inside
      // a value stays as it is.
      copied = at + marker_length;
      at = script.find("__", copied);
    } else {
      // Moving on by one character lets "___TEMPLATE_x__" match at its second underscore after
      // failing at the first.
      at = script.find("__", at + 1);
    }
  }
  out.append(script.substr(copied));
  return out;
}

}  // namespace lintavel
