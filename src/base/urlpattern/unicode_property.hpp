// The Unicode properties of the regular-expression language's \p{..} and \P{..}, by the language's own
// names, as PCRE2 names them or as explicit code point ranges.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lintavel::urlpattern {

struct UnicodeProperty {
  // "Lu", "L&", "sc:Latn", "scx:Grek", "Alphabetic" ...
  std::string pcre2_name;
  // True when the property is the complement of the named one ("Assigned" is "not Cn").
  bool complement = false;
};

// `name` alone (a general category or a binary property) or `name`=`value` (General_Category, Script,
// Script_Extensions and their short names). Names are exact: no loose spellings, no bare script names.
[[nodiscard]] std::optional<UnicodeProperty> resolve_unicode_property(std::string_view name,
                                                                      std::string_view value, bool has_value);

// The code points (no surrogates) that have `property` or one of whose simple case variants has it,
// complemented when `complement`; ascending ranges. Nothing when ICU does not know the property.
[[nodiscard]] std::optional<std::vector<std::pair<char32_t, char32_t>>> case_closed_property_ranges(
    const UnicodeProperty& property, bool complement);

}  // namespace lintavel::urlpattern
