/*
 * Resolves the name, and optional value, of a \p{..} escape to a PropertyName by exact lookup in
 * constant tables of general categories, binary properties, properties of strings and scripts. A
 * match yields the table's long name, which property_contents later hands to ICU, so every
 * accepted spelling ends in one form. With a value, only General_Category and Script or
 * Script_Extensions are accepted; without one, the name is tried as a category value, then a
 * binary property, then a property of strings. script_names exposes the script table to other
 * code.
 */
#include "base/urlpattern/unicode_property_names.hpp"

#include <algorithm>
#include <array>

namespace lintavel::urlpattern {

namespace {

using ValueName = ScriptName;

// General category values as short name, long name and an optional alias; \p{Lu}, \p{gc=Lu} and
// \p{General_Category=Uppercase_Letter} all resolve to Uppercase_Letter.
constexpr std::array<ValueName, 38> kGeneralCategories{{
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

// The language's own list, with the short names and aliases it gives each.
constexpr std::array<ValueName, 53> kBinaryProperties{{
    {"ASCII", "ASCII", ""},
    {"AHex", "ASCII_Hex_Digit", ""},
    {"Alpha", "Alphabetic", ""},
    {"Any", "Any", ""},
    {"Assigned", "Assigned", ""},
    {"Bidi_C", "Bidi_Control", ""},
    {"Bidi_M", "Bidi_Mirrored", ""},
    {"CI", "Case_Ignorable", ""},
    {"Cased", "Cased", ""},
    {"CWCF", "Changes_When_Casefolded", ""},
    {"CWCM", "Changes_When_Casemapped", ""},
    {"CWL", "Changes_When_Lowercased", ""},
    {"CWKCF", "Changes_When_NFKC_Casefolded", ""},
    {"CWT", "Changes_When_Titlecased", ""},
    {"CWU", "Changes_When_Uppercased", ""},
    {"Dash", "Dash", ""},
    {"DI", "Default_Ignorable_Code_Point", ""},
    {"Dep", "Deprecated", ""},
    {"Dia", "Diacritic", ""},
    {"Emoji", "Emoji", ""},
    {"EComp", "Emoji_Component", ""},
    {"EMod", "Emoji_Modifier", ""},
    {"EBase", "Emoji_Modifier_Base", ""},
    {"EPres", "Emoji_Presentation", ""},
    {"ExtPict", "Extended_Pictographic", ""},
    {"Ext", "Extender", ""},
    {"Gr_Base", "Grapheme_Base", ""},
    {"Gr_Ext", "Grapheme_Extend", ""},
    {"Hex", "Hex_Digit", ""},
    {"IDSB", "IDS_Binary_Operator", ""},
    {"IDST", "IDS_Trinary_Operator", ""},
    {"IDC", "ID_Continue", ""},
    {"IDS", "ID_Start", ""},
    {"Ideo", "Ideographic", ""},
    {"Join_C", "Join_Control", ""},
    {"LOE", "Logical_Order_Exception", ""},
    {"Lower", "Lowercase", ""},
    {"Math", "Math", ""},
    {"NChar", "Noncharacter_Code_Point", ""},
    {"Pat_Syn", "Pattern_Syntax", ""},
    {"Pat_WS", "Pattern_White_Space", ""},
    {"QMark", "Quotation_Mark", ""},
    {"Radical", "Radical", ""},
    {"RI", "Regional_Indicator", ""},
    {"STerm", "Sentence_Terminal", ""},
    {"SD", "Soft_Dotted", ""},
    {"Term", "Terminal_Punctuation", ""},
    {"UIdeo", "Unified_Ideograph", ""},
    {"Upper", "Uppercase", ""},
    {"VS", "Variation_Selector", ""},
    {"WSpace", "White_Space", "space"},
    {"XIDC", "XID_Continue", ""},
    {"XIDS", "XID_Start", ""},
}};

// Sets of strings as well as code points; these have no short names.
constexpr std::array<std::string_view, 7> kPropertiesOfStrings{
    "Basic_Emoji",
    "Emoji_Keycap_Sequence",
    "RGI_Emoji_Modifier_Sequence",
    "RGI_Emoji_Flag_Sequence",
    "RGI_Emoji_Tag_Sequence",
    "RGI_Emoji_ZWJ_Sequence",
    "RGI_Emoji",
};

// Script values, read by find_property_name for both Script and Script_Extensions and handed out
// whole by script_names; a few entries carry a second code as alias, such as Qaac for Coptic.
constexpr std::array<ValueName, 165> kScripts{{
    {"Adlm", "Adlam", ""},
    {"Aghb", "Caucasian_Albanian", ""},
    {"Ahom", "Ahom", ""},
    {"Arab", "Arabic", ""},
    {"Armi", "Imperial_Aramaic", ""},
    {"Armn", "Armenian", ""},
    {"Avst", "Avestan", ""},
    {"Bali", "Balinese", ""},
    {"Bamu", "Bamum", ""},
    {"Bass", "Bassa_Vah", ""},
    {"Batk", "Batak", ""},
    {"Beng", "Bengali", ""},
    {"Bhks", "Bhaiksuki", ""},
    {"Bopo", "Bopomofo", ""},
    {"Brah", "Brahmi", ""},
    {"Brai", "Braille", ""},
    {"Bugi", "Buginese", ""},
    {"Buhd", "Buhid", ""},
    {"Cakm", "Chakma", ""},
    {"Cans", "Canadian_Aboriginal", ""},
    {"Cari", "Carian", ""},
    {"Cham", "Cham", ""},
    {"Cher", "Cherokee", ""},
    {"Chrs", "Chorasmian", ""},
    {"Copt", "Coptic", "Qaac"},
    {"Cpmn", "Cypro_Minoan", ""},
    {"Cprt", "Cypriot", ""},
    {"Cyrl", "Cyrillic", ""},
    {"Deva", "Devanagari", ""},
    {"Diak", "Dives_Akuru", ""},
    {"Dogr", "Dogra", ""},
    {"Dsrt", "Deseret", ""},
    {"Dupl", "Duployan", ""},
    {"Egyp", "Egyptian_Hieroglyphs", ""},
    {"Elba", "Elbasan", ""},
    {"Elym", "Elymaic", ""},
    {"Ethi", "Ethiopic", ""},
    {"Geor", "Georgian", ""},
    {"Glag", "Glagolitic", ""},
    {"Gong", "Gunjala_Gondi", ""},
    {"Gonm", "Masaram_Gondi", ""},
    {"Goth", "Gothic", ""},
    {"Gran", "Grantha", ""},
    {"Grek", "Greek", ""},
    {"Gujr", "Gujarati", ""},
    {"Guru", "Gurmukhi", ""},
    {"Hang", "Hangul", ""},
    {"Hani", "Han", ""},
    {"Hano", "Hanunoo", ""},
    {"Hatr", "Hatran", ""},
    {"Hebr", "Hebrew", ""},
    {"Hira", "Hiragana", ""},
    {"Hluw", "Anatolian_Hieroglyphs", ""},
    {"Hmng", "Pahawh_Hmong", ""},
    {"Hmnp", "Nyiakeng_Puachue_Hmong", ""},
    {"Hrkt", "Katakana_Or_Hiragana", ""},
    {"Hung", "Old_Hungarian", ""},
    {"Ital", "Old_Italic", ""},
    {"Java", "Javanese", ""},
    {"Kali", "Kayah_Li", ""},
    {"Kana", "Katakana", ""},
    {"Kawi", "Kawi", ""},
    {"Khar", "Kharoshthi", ""},
    {"Khmr", "Khmer", ""},
    {"Khoj", "Khojki", ""},
    {"Kits", "Khitan_Small_Script", ""},
    {"Knda", "Kannada", ""},
    {"Kthi", "Kaithi", ""},
    {"Lana", "Tai_Tham", ""},
    {"Laoo", "Lao", ""},
    {"Latn", "Latin", ""},
    {"Lepc", "Lepcha", ""},
    {"Limb", "Limbu", ""},
    {"Lina", "Linear_A", ""},
    {"Linb", "Linear_B", ""},
    {"Lisu", "Lisu", ""},
    {"Lyci", "Lycian", ""},
    {"Lydi", "Lydian", ""},
    {"Mahj", "Mahajani", ""},
    {"Maka", "Makasar", ""},
    {"Mand", "Mandaic", ""},
    {"Mani", "Manichaean", ""},
    {"Marc", "Marchen", ""},
    {"Medf", "Medefaidrin", ""},
    {"Mend", "Mende_Kikakui", ""},
    {"Merc", "Meroitic_Cursive", ""},
    {"Mero", "Meroitic_Hieroglyphs", ""},
    {"Mlym", "Malayalam", ""},
    {"Modi", "Modi", ""},
    {"Mong", "Mongolian", ""},
    {"Mroo", "Mro", ""},
    {"Mtei", "Meetei_Mayek", ""},
    {"Mult", "Multani", ""},
    {"Mymr", "Myanmar", ""},
    {"Nagm", "Nag_Mundari", ""},
    {"Nand", "Nandinagari", ""},
    {"Narb", "Old_North_Arabian", ""},
    {"Nbat", "Nabataean", ""},
    {"Newa", "Newa", ""},
    {"Nkoo", "Nko", ""},
    {"Nshu", "Nushu", ""},
    {"Ogam", "Ogham", ""},
    {"Olck", "Ol_Chiki", ""},
    {"Orkh", "Old_Turkic", ""},
    {"Orya", "Oriya", ""},
    {"Osge", "Osage", ""},
    {"Osma", "Osmanya", ""},
    {"Ougr", "Old_Uyghur", ""},
    {"Palm", "Palmyrene", ""},
    {"Pauc", "Pau_Cin_Hau", ""},
    {"Perm", "Old_Permic", ""},
    {"Phag", "Phags_Pa", ""},
    {"Phli", "Inscriptional_Pahlavi", ""},
    {"Phlp", "Psalter_Pahlavi", ""},
    {"Phnx", "Phoenician", ""},
    {"Plrd", "Miao", ""},
    {"Prti", "Inscriptional_Parthian", ""},
    {"Rjng", "Rejang", ""},
    {"Rohg", "Hanifi_Rohingya", ""},
    {"Runr", "Runic", ""},
    {"Samr", "Samaritan", ""},
    {"Sarb", "Old_South_Arabian", ""},
    {"Saur", "Saurashtra", ""},
    {"Sgnw", "SignWriting", ""},
    {"Shaw", "Shavian", ""},
    {"Shrd", "Sharada", ""},
    {"Sidd", "Siddham", ""},
    {"Sind", "Khudawadi", ""},
    {"Sinh", "Sinhala", ""},
    {"Sogd", "Sogdian", ""},
    {"Sogo", "Old_Sogdian", ""},
    {"Sora", "Sora_Sompeng", ""},
    {"Soyo", "Soyombo", ""},
    {"Sund", "Sundanese", ""},
    {"Sylo", "Syloti_Nagri", ""},
    {"Syrc", "Syriac", ""},
    {"Tagb", "Tagbanwa", ""},
    {"Takr", "Takri", ""},
    {"Tale", "Tai_Le", ""},
    {"Talu", "New_Tai_Lue", ""},
    {"Taml", "Tamil", ""},
    {"Tang", "Tangut", ""},
    {"Tavt", "Tai_Viet", ""},
    {"Telu", "Telugu", ""},
    {"Tfng", "Tifinagh", ""},
    {"Tglg", "Tagalog", ""},
    {"Thaa", "Thaana", ""},
    {"Thai", "Thai", ""},
    {"Tibt", "Tibetan", ""},
    {"Tirh", "Tirhuta", ""},
    {"Tnsa", "Tangsa", ""},
    {"Toto", "Toto", ""},
    {"Ugar", "Ugaritic", ""},
    {"Vaii", "Vai", ""},
    {"Vith", "Vithkuqi", ""},
    {"Wara", "Warang_Citi", ""},
    {"Wcho", "Wancho", ""},
    {"Xpeo", "Old_Persian", ""},
    {"Xsux", "Cuneiform", ""},
    {"Yezi", "Yezidi", ""},
    {"Yiii", "Yi", ""},
    {"Zanb", "Zanabazar_Square", ""},
    {"Zinh", "Inherited", "Qaai"},
    {"Zyyy", "Common", ""},
    {"Zzzz", "Unknown", ""},
}};

// Names are exact: the language takes no loose spellings.
template <std::size_t N>
[[nodiscard]] const ValueName* find_value(const std::array<ValueName, N>& table, std::string_view name) {
  // Linear search comparing the name against each entry's spellings in table order, the first hit
  // winning; an entry without an alias is compared against its short and long names only.
  const auto found = std::find_if(table.begin(), table.end(), [name](const ValueName& entry) {
    return name == entry.short_name || name == entry.long_name ||
           (!entry.alias.empty() && name == entry.alias);
  });
  // The pointer refers into the constant table; null means no entry matched any spelling.
  return found == table.end() ? nullptr : &*found;
}

}  // namespace

// Every successful path returns the kind with the table's long name, never the spelling that was
// written.
std::optional<PropertyName> find_property_name(std::string_view name, std::string_view value,
                                               bool has_value) {
  // With a value, only the valued properties are recognised; a binary property given a value, such
  // as Alphabetic=Yes, reaches the final nullopt of this branch.
  if (has_value) {
    if (name == "General_Category" || name == "gc") {
      // The value is looked up in the category table only, so gc=Latin fails even though Latin is
      // a script.
      if (const ValueName* category = find_value(kGeneralCategories, value)) {
        return PropertyName{PropertyName::Kind::general_category, category->long_name};
      }
      return std::nullopt;
    }
    // Script and sc give Kind::script; Script_Extensions and scx read the same script table but
    // give Kind::script_extensions, e.g. scx=Grek yields script_extensions with Greek.
    const bool script = name == "Script" || name == "sc";
    if (script || name == "Script_Extensions" || name == "scx") {
      if (const ScriptName* found = find_value(kScripts, value)) {
        return PropertyName{script ? PropertyName::Kind::script : PropertyName::Kind::script_extensions,
                            found->long_name};
      }
    }
    // Reached for an unknown property name or an unknown script value.
    return std::nullopt;
  }
  // Without a value a category value may stand alone, e.g. \p{L} gives general_category Letter;
  // categories are tried before binary properties, so a name in both tables would resolve as a
  // category.
  if (const ValueName* category = find_value(kGeneralCategories, name)) {
    return PropertyName{PropertyName::Kind::general_category, category->long_name};
  }
  // Binary properties accept any of their spellings, e.g. WSpace, White_Space and space all give
  // binary White_Space.
  if (const ValueName* binary = find_value(kBinaryProperties, name)) {
    return PropertyName{PropertyName::Kind::binary, binary->long_name};
  }
  // Properties of strings match only their one listed spelling, having no short form or alias.
  for (const std::string_view of_strings : kPropertiesOfStrings) {
    if (name == of_strings) {
      return PropertyName{PropertyName::Kind::of_strings, of_strings};
    }
  }
  // A valueless name that matches no table fails here.
  return std::nullopt;
}

// The span views a namespace-scope constant array, so it stays valid for the life of the program.
std::span<const ScriptName> script_names() {
  return kScripts;
}

}  // namespace lintavel::urlpattern
