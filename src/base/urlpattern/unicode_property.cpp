#include "base/urlpattern/unicode_property.hpp"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <array>

namespace lintavel::urlpattern {

namespace {

// A General_Category value of the language (short or long name, or alias) as PCRE2 names it.
[[nodiscard]] std::optional<std::string_view> general_category(std::string_view name) {
  struct Category {
    std::string_view short_name;
    std::string_view long_name;
    std::string_view alias;
  };
  static constexpr std::array<Category, 38> kCategories{{
      {"L", "Letter", ""},
      {"LC", "Cased_Letter", ""},
      {"Lu", "Uppercase_Letter", ""},
      {"Ll", "Lowercase_Letter", ""},
      {"Lt", "Titlecase_Letter", ""},
      {"Lm", "Modifier_Letter", ""},
      {"Lo", "Other_Letter", ""},
      {"M", "Mark", "Combining_Mark"},
      {"Mn", "Nonspacing_Mark", ""},
      {"Mc", "Spacing_Mark", ""},
      {"Me", "Enclosing_Mark", ""},
      {"N", "Number", ""},
      {"Nd", "Decimal_Number", "digit"},
      {"Nl", "Letter_Number", ""},
      {"No", "Other_Number", ""},
      {"P", "Punctuation", "punct"},
      {"Pc", "Connector_Punctuation", ""},
      {"Pd", "Dash_Punctuation", ""},
      {"Ps", "Open_Punctuation", ""},
      {"Pe", "Close_Punctuation", ""},
      {"Pi", "Initial_Punctuation", ""},
      {"Pf", "Final_Punctuation", ""},
      {"Po", "Other_Punctuation", ""},
      {"S", "Symbol", ""},
      {"Sm", "Math_Symbol", ""},
      {"Sc", "Currency_Symbol", ""},
      {"Sk", "Modifier_Symbol", ""},
      {"So", "Other_Symbol", ""},
      {"Z", "Separator", ""},
      {"Zs", "Space_Separator", ""},
      {"Zl", "Line_Separator", ""},
      {"Zp", "Paragraph_Separator", ""},
      {"C", "Other", ""},
      {"Cc", "Control", "cntrl"},
      {"Cf", "Format", ""},
      {"Cs", "Surrogate", ""},
      {"Co", "Private_Use", ""},
      {"Cn", "Unassigned", ""},
  }};
  for (const Category& category : kCategories) {
    if (name == category.short_name || name == category.long_name ||
        (!category.alias.empty() && name == category.alias)) {
      return category.short_name == "LC" ? std::string_view("L&") : category.short_name;
    }
  }
  return std::nullopt;
}

// A binary property, by its exact name: the language takes no loose spellings.
[[nodiscard]] bool is_binary_property(const std::string& name) {
  const UProperty property = u_getPropertyEnum(name.c_str());
  if (property < UCHAR_BINARY_START || property >= UCHAR_BINARY_LIMIT) {
    return false;
  }
  const char* exact = u_getPropertyName(property, U_LONG_PROPERTY_NAME);
  const char* short_name = u_getPropertyName(property, U_SHORT_PROPERTY_NAME);
  return (exact != nullptr && name == exact) || (short_name != nullptr && name == short_name);
}

}  // namespace

std::optional<UnicodeProperty> resolve_unicode_property(std::string_view name, std::string_view value,
                                                        bool has_value) {
  if (has_value) {
    if (name == "General_Category" || name == "gc") {
      if (const std::optional<std::string_view> category = general_category(value)) {
        return UnicodeProperty{std::string(*category), false};
      }
      return std::nullopt;
    }
    if ((name == "Script" || name == "sc" || name == "Script_Extensions" || name == "scx") &&
        !value.empty() && value.front() >= 'A' && value.front() <= 'Z') {
      const bool extensions = name == "Script_Extensions" || name == "scx";
      return UnicodeProperty{std::string(extensions ? "scx:" : "sc:") + std::string(value), false};
    }
    return std::nullopt;
  }
  if (const std::optional<std::string_view> category = general_category(name)) {
    return UnicodeProperty{std::string(*category), false};
  }
  if (name == "Assigned") {
    // PCRE2 has no name for it: the complement of the unassigned code points.
    return UnicodeProperty{"Cn", true};
  }
  if (name == "Any" || name == "ASCII" || is_binary_property(std::string(name))) {
    return UnicodeProperty{std::string(name), false};
  }
  // Script names stand alone in PCRE2, not in the language.
  return std::nullopt;
}

std::optional<std::vector<std::pair<char32_t, char32_t>>> case_closed_property_ranges(
    const UnicodeProperty& property, bool complement) {
  std::string icu_name = property.pcre2_name;
  if (icu_name == "L&") {
    icu_name = "LC";
  } else if (const std::size_t colon = icu_name.find(':'); colon != std::string::npos) {
    icu_name[colon] = '=';
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8("[\\p{" + icu_name + "}]"), status);
  if (U_FAILURE(status)) {
    return std::nullopt;
  }
  set.closeOver(USET_CASE_INSENSITIVE);
  set.removeAllStrings();
  if (complement) {
    set.complement();
  }
  set.remove(0xD800, 0xDFFF);
  std::vector<std::pair<char32_t, char32_t>> ranges;
  ranges.reserve(static_cast<std::size_t>(set.getRangeCount()));
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    ranges.emplace_back(static_cast<char32_t>(set.getRangeStart(i)),
                        static_cast<char32_t>(set.getRangeEnd(i)));
  }
  return ranges;
}

}  // namespace lintavel::urlpattern
