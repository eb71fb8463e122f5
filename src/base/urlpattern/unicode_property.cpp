/*
 * Turns a resolved PropertyName into ICU set syntax, lets ICU's UnicodeSet build the members, and
 * flattens the result into code point ranges plus, for properties of strings, the strings of
 * several code points. Case closing, string removal, complementing and surrogate removal run in
 * that order on the ICU set before the ranges are read.
 */
#include "base/urlpattern/unicode_property.hpp"

#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>

namespace lintavel::urlpattern {

namespace {

// Valued kinds are written as property=value, e.g. the script Latin becomes [\p{Script=Latin}];
// binary properties and properties of strings use the bare name, e.g. [\p{Alphabetic}].
[[nodiscard]] std::string icu_pattern(const PropertyName& property) {
  const std::string name(property.long_name);
  switch (property.kind) {
    case PropertyName::Kind::general_category:
      return "[\\p{General_Category=" + name + "}]";
    case PropertyName::Kind::script:
      return "[\\p{Script=" + name + "}]";
    case PropertyName::Kind::script_extensions:
      return "[\\p{Script_Extensions=" + name + "}]";
    case PropertyName::Kind::binary:
    case PropertyName::Kind::of_strings:
      break;
  }
  return "[\\p{" + name + "}]";
}

}  // namespace

std::optional<PropertyContents> property_contents(const PropertyName& property, bool complement,
                                                  bool ignore_case) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8(icu_pattern(property)), status);
  if (U_FAILURE(status)) {
    return std::nullopt;
  }
  PropertyContents contents;
  // For a property of strings no case closing is done; range members are skipped and only strings
  // of two or more code points that convert without error are kept.
  if (property.kind == PropertyName::Kind::of_strings) {
    // Emoji have no case variants; the strings are matched as they are, case folded by the engine.
    icu::UnicodeSetIterator members(set);
    while (members.nextRange()) {
      if (!members.isString()) {
        continue;
      }
      const icu::UnicodeString& text = members.getString();
      std::u32string string(static_cast<std::size_t>(text.countChar32()), U'\0');
      UErrorCode string_status = U_ZERO_ERROR;
      text.toUTF32(reinterpret_cast<UChar32*>(string.data()), static_cast<int32_t>(string.size()),
                   string_status);
      if (U_SUCCESS(string_status) && string.size() >= 2) {
        contents.strings.push_back(std::move(string));
      }
    }
  } else if (ignore_case) {
    set.closeOver(USET_CASE_INSENSITIVE);
  }
  // Strings are dropped before complementing so the complement covers code points only; for a
  // property of strings they were already copied out above.
  set.removeAllStrings();
  if (complement) {
    set.complement();
  }
  // Surrogates go after the complement, so a complement cannot bring them back into the ranges.
  set.remove(0xD800, 0xDFFF);
  // UnicodeSet keeps its ranges sorted and disjoint, which gives the ascending order
  // PropertyContents promises.
  contents.ranges.reserve(static_cast<std::size_t>(set.getRangeCount()));
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    contents.ranges.emplace_back(static_cast<char32_t>(set.getRangeStart(i)),
                                 static_cast<char32_t>(set.getRangeEnd(i)));
  }
  return contents;
}

}  // namespace lintavel::urlpattern
