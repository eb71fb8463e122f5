// The names the regular-expression language takes in \p{..} and \P{..}: its table of binary properties,
// its binary properties of strings, and the General_Category and Script values with their aliases. Nothing
// else is a property name there: no loose spellings, no bare script names, no other Unicode property.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lintavel::urlpattern {

struct PropertyName {
  enum class Kind : std::uint8_t { general_category, script, script_extensions, binary, of_strings };
  Kind kind = Kind::binary;
  // The long name of the property (binary ones) or of its value (General_Category, Script and
  // Script_Extensions).
  std::string_view long_name;
};

// `name` alone (a General_Category value, a binary property or a property of strings) or `name`=`value`
// (General_Category, Script, Script_Extensions or their short names, with a value of that property).
[[nodiscard]] std::optional<PropertyName> find_property_name(std::string_view name, std::string_view value,
                                                             bool has_value);

struct ScriptName {
  std::string_view short_name;
  std::string_view long_name;
  std::string_view alias;
};

// Every Script value, as of the Unicode data this system's ICU carries.
[[nodiscard]] std::span<const ScriptName> script_names();

}  // namespace lintavel::urlpattern
