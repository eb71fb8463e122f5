// The contents of a property of the regular-expression language's \p{..} and \P{..}, spelled out from
// ICU's Unicode data so that every property, old or new, comes from the same Unicode version.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/urlpattern/unicode_property_names.hpp"

namespace lintavel::urlpattern {

struct PropertyContents {
  // Ascending code point ranges, without surrogates.
  std::vector<std::pair<char32_t, char32_t>> ranges;
  // Strings of two or more code points, only for properties of strings.
  std::vector<std::u32string> strings;
};

// The code points (and strings) of `property`, complemented when `complement` (never for a property of
// strings); with `ignore_case`, every code point one of whose simple case variants has the property
// counts too. Nothing when ICU does not know the property.
[[nodiscard]] std::optional<PropertyContents> property_contents(const PropertyName& property, bool complement,
                                                                bool ignore_case);

}  // namespace lintavel::urlpattern
