// The expression engine against the language's own answers: captures of a repeat, set operations of
// classes, property escapes, and long linear matches.
#include <gtest/gtest.h>

#include <unicode/uscript.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/urlpattern/component_matcher.hpp"
#include "base/urlpattern/regexp_matcher.hpp"
#include "base/urlpattern/unicode_property_names.hpp"

namespace lintavel::urlpattern {
namespace {

enum class Answer { match, no_match, refused };

struct Case {
  const char* pattern;
  const char* input;
  Answer answer;
};

// Runs every case with and without ignoring case unless `only_case_sensitive`.
void expect_answers(const std::vector<Case>& cases, bool only_case_sensitive = false) {
  for (const bool ignore_case : {false, true}) {
    if (ignore_case && only_case_sensitive) {
      continue;
    }
    for (const Case& c : cases) {
      const Result<RegexpMatcher> matcher = RegexpMatcher::compile(c.pattern, ignore_case);
      if (c.answer == Answer::refused) {
        EXPECT_FALSE(matcher.ok()) << c.pattern << (ignore_case ? " (i)" : "");
        continue;
      }
      if (!matcher.ok()) {
        ADD_FAILURE() << c.pattern << (ignore_case ? " (i): " : ": ") << matcher.error();
        continue;
      }
      EXPECT_EQ(matcher->match(c.input, nullptr), std::optional<bool>(c.answer == Answer::match))
          << c.pattern << " on \"" << c.input << "\"" << (ignore_case ? " (i)" : "");
    }
  }
}

// Each iteration of a repeat starts with the captures inside it unset, and a back-reference to an unset
// capture matches the empty text.
TEST(RegexpMatcher, CapturesStartUnsetInEachIterationOfARepeat) {
  expect_answers({
      {"^(?:(?<x>a)|b)+\\k<x>$", "ab", Answer::match},
      {"^(?:(?<x>a)|b)+\\k<x>$", "aba", Answer::no_match},
      {"^(?:(?<x>a)|b)+\\k<x>$", "aa", Answer::match},
      {"^(?:(?<x>a)|b){2}\\k<x>$", "ab", Answer::match},
      {"^(?:(?<x>a)|b){2}\\k<x>$", "aba", Answer::no_match},
      {"^(?:(?<x>a)|b){2}\\k<x>$", "aaa", Answer::match},
      {"^(?:(?<x>a)|b)*?\\k<x>$", "ab", Answer::match},
      {"^(?:(?<x>a)|b)*?\\k<x>$", "aba", Answer::no_match},
      {"^(?:(?<x>a)?b)+\\k<x>$", "abb", Answer::match},
      {"^(?:(?<x>a)?b)+\\k<x>$", "abba", Answer::no_match},
      {"^(?:(?<x>a)?b)+\\k<x>$", "aba", Answer::match},
      // A reference inside the repeat sees only its own iteration.
      {"^(?:(?<x>a)|b\\k<x>)+$", "ab", Answer::match},
      {"^(?:(?<x>a)|b\\k<x>)+$", "aba", Answer::match},
      {"^(a\\1)+$", "aa", Answer::match},
      {"^(a\\1)+$", "aaa", Answer::match},
      // An outer iteration unsets what an inner repeat captured in the one before.
      {"^(?:(?:(?<x>a))*b)+\\k<x>$", "abb", Answer::match},
      {"^(?:(?:(?<x>a))*b)+\\k<x>$", "abba", Answer::no_match},
      {"^(?:(?:(?<x>a))*b)+\\k<x>$", "aaba", Answer::match},
      // A capture in a lookaround is made elsewhere than where the repeat stands: not followed.
      {"^(?:(?=a(b))a|b)+\\1$", "ab", Answer::refused},
      // Outside any repeat nothing changes.
      {"^(?:(?<x>a)|b)\\k<x>$", "aa", Answer::match},
      {"^(?:(?<x>a)|b)\\k<x>$", "b", Answer::match},
      {"^\\k<x>(?<x>a)$", "a", Answer::match},
  });
}

TEST(RegexpMatcher, ACaptureOfAnEarlierIterationIsNotReported) {
  const RegexpMatcher matcher = RegexpMatcher::compile("^(?:(a)|b)+(c)?$", false).value();
  std::vector<GroupSpan> groups;
  ASSERT_EQ(matcher.match("ab", &groups), std::optional<bool>(true));
  ASSERT_EQ(groups.size(), 2U);
  EXPECT_FALSE(groups[0].matched);
  EXPECT_FALSE(groups[1].matched);
  ASSERT_EQ(matcher.match("ba", &groups), std::optional<bool>(true));
  ASSERT_TRUE(groups[0].matched);
  EXPECT_EQ(groups[0].begin, 1U);
  EXPECT_EQ(groups[0].end, 2U);
}

// Every group as the language reports it: undefined (nullopt) for one reset by a later iteration, even when
// its last capture was empty; and word boundaries that see the characters case folding makes word ones.
TEST(RegexpMatcher, ReportsGroupsAsTheLanguage) {
  struct Row {
    const char* pattern;
    bool ignore_case;
    const char* input;
    std::vector<std::optional<std::string>> groups;  // empty: no match
  };
  const std::vector<Row> rows = {
      {"^((?:x(a*)|y)+)$", false, "xy", {"xy", std::nullopt}},
      {"^((?:x(a*)|y)+)$", false, "xay", {"xay", std::nullopt}},
      {"^((?:x(a*)|y)+)$", false, "yx", {"yx", ""}},
      {"^((?:(a*)x|y)+)$", false, "xy", {"xy", std::nullopt}},
      {"^((?:(a*)x|y)+)$", false, "yx", {"yx", ""}},
      {"^(?:x(a*)(b*)|y)+$", false, "xaby", {std::nullopt, std::nullopt}},
      {"(\\bk)", true, "\xE2\x84\xAA", {"\xE2\x84\xAA"}},
      {"(\\bs\\b)", true, "\xC5\xBF", {"\xC5\xBF"}},
      {"(a\\B\\u212a)", true, "ak", {"ak"}},
      {"(a\\b\\u212a)", true, "ak", {}},
      {"(a\\b-)", true, "a-", {"a-"}},
      {"(\\bk)", false, "\xE2\x84\xAA", {}},
  };
  for (const Row& row : rows) {
    const RegexpMatcher matcher = RegexpMatcher::compile(row.pattern, row.ignore_case).value();
    std::vector<GroupSpan> groups;
    const std::string input = row.input;
    ASSERT_EQ(matcher.match(input, &groups), std::optional<bool>(!row.groups.empty()))
        << row.pattern << " " << input;
    if (row.groups.empty()) {
      continue;
    }
    ASSERT_EQ(groups.size(), row.groups.size()) << row.pattern;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::optional<std::string> actual =
          groups[g].matched ? std::optional(input.substr(groups[g].begin, groups[g].end - groups[g].begin))
                            : std::nullopt;
      EXPECT_EQ(actual, row.groups[g]) << row.pattern << " on \"" << input << "\" group " << g;
    }
  }
}

// A range is an operand of a union only; "--" and "&&" take single characters, nested classes, escapes.
TEST(RegexpMatcher, SetOperationsTakeNoRanges) {
  expect_answers({
      {"[a-z--b]", "a", Answer::refused},
      {"[a-z&&b]", "b", Answer::refused},
      {"[b--a-z]", "b", Answer::refused},
      {"[b&&a-z]", "b", Answer::refused},
      {"[a-z&&[b]]", "b", Answer::refused},
      {"[\\w--a-c]", "b", Answer::refused},
      {"[a&&&b]", "a", Answer::refused},
      {"[a&&&]", "a", Answer::refused},
      {"[a&&\\&]", "a", Answer::no_match},
      {"[&&a]", "a", Answer::refused},
      {"^[[a-z]--b]$", "a", Answer::match},
      {"^[[a-z]--b]$", "b", Answer::no_match},
      {"^[[a-z]&&[b-d]]$", "c", Answer::match},
      {"^[[a-z]&&[b-d]]$", "e", Answer::no_match},
      {"^[\\w--\\d]$", "x", Answer::match},
      {"^[\\w--\\d]$", "5", Answer::no_match},
      {"^[a-zB]$", "q", Answer::match},
      {"^[a--b]$", "a", Answer::match},
  });
}

// Exactly the language's names: its binary properties with their listed short names, the General_Category
// values with aliases, Script and Script_Extensions values of the Unicode data, and the properties of
// strings.
TEST(RegexpMatcher, PropertyEscapesFollowTheLanguageTables) {
  expect_answers({
      {"^\\p{space}$", " ", Answer::match},
      {"^\\p{White_Space}$", "\xE3\x80\x80", Answer::match},
      {"^\\p{WSpace}$", "\t", Answer::match},
      {"^\\p{CWKCF}$", "A", Answer::match},
      {"^\\p{Changes_When_NFKC_Casefolded}$", "\xC2\xAD", Answer::match},
      {"^\\p{sc=Kawi}$", "\xF0\x91\xBC\x80", Answer::match},
      {"^\\p{Script=Nag_Mundari}$", "\xF0\x9E\x93\x90", Answer::match},
      {"^\\p{scx=Nagm}$", "\xF0\x9E\x93\x90", Answer::match},
      {"^\\p{sc=Kawi}$", "a", Answer::no_match},
      {"^\\p{L}$", "\xF0\x91\xBC\x84", Answer::match},
      {"^[\\p{sc=Kawi}&&\\p{L}]$", "\xF0\x91\xBC\x84", Answer::match},
      {"^\\p{sc=Qaac}$", "\xE2\xB2\x80", Answer::match},
      {"^\\p{sc=Coptic}$", "\xE2\xB2\x80", Answer::match},
      {"^\\p{sc=Zinh}$", "\xCC\x80", Answer::match},
      {"^\\p{scx=Qaai}$", "\xCC\x80", Answer::match},
      {"^\\p{sc=Hrkt}$", "\xE3\x81\x82", Answer::no_match},
      {"^\\p{sc=Zzzz}$", "\xF3\xB0\x80\x80", Answer::match},
      {"^\\p{Script_Extensions=Latin}$", "a", Answer::match},
      {"\\p{Comp_Ex}", "", Answer::refused},
      {"\\p{Sensitive}", "", Answer::refused},
      {"\\p{alnum}", "", Answer::refused},
      {"^\\p{gc=Cased_Letter}$", "\xC7\x85", Answer::match},
      {"^\\p{digit}$", "\xD9\xA3", Answer::match},
      {"^\\p{punct}$", "!", Answer::match},
      {"^\\p{Combining_Mark}$", "\xCC\x80", Answer::match},
      {"^\\p{Any}$", "\xF4\x8F\xBF\xBF", Answer::match},
      {"^\\p{Assigned}$", "\xF3\xB0\x80\x80", Answer::match},
      {"^\\P{Assigned}$", "\xF4\x8F\xBF\xBE", Answer::match},
      {"^\\p{ASCII}$", "\xC2\x80", Answer::no_match},
      {"^\\p{ExtPict}$", "\xE2\x98\x80", Answer::match},
      {"^\\p{Emoji_Keycap_Sequence}$", "#\xEF\xB8\x8F\xE2\x83\xA3", Answer::match},
      {"^\\p{RGI_Emoji}$", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
       Answer::match},
      {"^\\p{RGI_Emoji}$", "\xF0\x9F\x98\x80", Answer::match},
      {"^\\p{RGI_Emoji}+$", "\xF0\x9F\x87\xAE\xF0\x9F\x87\xB7\xF0\x9F\x98\x80", Answer::match},
      {"^[\\p{RGI_Emoji}--\\p{RGI_Emoji_Flag_Sequence}]$", "\xF0\x9F\x87\xAE\xF0\x9F\x87\xB7",
       Answer::no_match},
      {"^[\\p{RGI_Emoji}--\\p{RGI_Emoji_Flag_Sequence}]$", "\xF0\x9F\x98\x80", Answer::match},
      {"^[\\p{RGI_Emoji}&&\\p{Emoji_Keycap_Sequence}]$", "#\xEF\xB8\x8F\xE2\x83\xA3", Answer::match},
      {"^[\\p{RGI_Emoji}&&\\p{Emoji_Keycap_Sequence}]$", "\xF0\x9F\x98\x80", Answer::no_match},
      {"^[^[\\p{RGI_Emoji}&&a]]$", "b", Answer::match},
      {"^[\\p{RGI_Emoji_Flag_Sequence}x]$", "\xF0\x9F\x87\xAE\xF0\x9F\x87\xB7", Answer::match},
      {"^[\\p{RGI_Emoji_Flag_Sequence}x]$", "x", Answer::match},
      {"^[\\p{RGI_Emoji_Flag_Sequence}x]$", "\xF0\x9F\x87\xAE", Answer::no_match},
      // The longest string is tried first, and shorter ones when what follows fails.
      {"^[#\\p{Emoji_Keycap_Sequence}]\\u{fe0f}", "#\xEF\xB8\x8F", Answer::match},
      {"^\\p{Basic_Emoji}$", "a", Answer::no_match},
      {"^\\p{RGI_Emoji_Modifier_Sequence}|\\p{RGI_Emoji_Tag_Sequence}|\\p{RGI_Emoji_ZWJ_Sequence}", "",
       Answer::no_match},
      {"\\P{RGI_Emoji}", "", Answer::refused},
      {"[^\\p{RGI_Emoji}]", "", Answer::refused},
      {"[^[\\p{RGI_Emoji}]]", "", Answer::refused},
      {"\\p{Grapheme_Link}", "", Answer::refused},
      {"\\p{Gr_Link}", "", Answer::refused},
      {"\\p{PCM}", "", Answer::refused},
      {"\\p{Prepended_Concatenation_Mark}", "", Answer::refused},
      {"\\p{Hyphen}", "", Answer::refused},
      {"\\p{sc=Hans}", "", Answer::refused},
      {"\\p{sc=Jpan}", "", Answer::refused},
      {"\\p{sc=Zmth}", "", Answer::refused},
      {"\\p{sc=latin}", "", Answer::refused},
      {"\\p{Latin}", "", Answer::refused},
      {"\\p{ascii}", "", Answer::refused},
      {"\\p{gc=L&}", "", Answer::refused},
      {"\\p{gc=Alphabetic}", "", Answer::refused},
      {"\\p{Alphabetic=Yes}", "", Answer::refused},
      {"\\p{blk=Basic_Latin}", "", Answer::refused},
      {"\\p{Lowercase_Letter=Ll}", "", Answer::refused},
      {"\\p{RGI_Emoji=Yes}", "", Answer::refused},
  });
}

// The Script table holds every script ICU's data gives a code point, and each of its names compiles.
TEST(RegexpMatcher, ScriptTableCoversTheUnicodeData) {
  std::set<std::string_view> listed;
  for (const ScriptName& script : script_names()) {
    listed.insert(script.short_name);
    for (const std::string_view name : {script.short_name, script.long_name, script.alias}) {
      if (name.empty()) {
        continue;
      }
      for (const char* property : {"sc", "Script_Extensions"}) {
        const std::string pattern = "\\p{" + std::string(property) + "=" + std::string(name) + "}";
        EXPECT_TRUE(RegexpMatcher::compile(pattern, false).ok()) << pattern;
      }
    }
  }
  std::set<std::string> missing;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    UErrorCode status = U_ZERO_ERROR;
    std::array<UScriptCode, 32> extensions{};
    const int32_t count = uscript_getScriptExtensions(c, extensions.data(), extensions.size(), &status);
    for (int32_t i = 0; i < count; ++i) {
      if (listed.count(uscript_getShortName(extensions[static_cast<std::size_t>(i)])) == 0) {
        missing.insert(uscript_getShortName(extensions[static_cast<std::size_t>(i)]));
      }
    }
    if (listed.count(uscript_getShortName(uscript_getScript(c, &status))) == 0) {
      missing.insert(uscript_getShortName(uscript_getScript(c, &status)));
    }
  }
  EXPECT_TRUE(missing.empty()) << *missing.begin();
}

TEST(RegexpMatcher, CaseIgnoringPropertiesCoverCaseVariants) {
  const RegexpMatcher plain = RegexpMatcher::compile("^\\p{Lu}$", false).value();
  const RegexpMatcher ignoring = RegexpMatcher::compile("^\\p{Lu}$", true).value();
  EXPECT_EQ(plain.match("a", nullptr), std::optional<bool>(false));
  EXPECT_EQ(ignoring.match("a", nullptr), std::optional<bool>(true));
}

std::string repeated(std::string_view unit, std::size_t length) {
  std::string text;
  text.reserve(length);
  while (text.size() < length) {
    text += unit.substr(0, length - text.size());
  }
  return text;
}

// Nesting past a depth and text that would translate past a size are refused with a reason, however long
// the pattern: no deep recursion, no unbounded text.
TEST(RegexpMatcher, DeepOrHugePatternsAreRefused) {
  const auto nested = [](std::string_view open, std::string_view close, std::size_t depth) {
    return repeated(open, open.size() * depth) + "a" + repeated(close, close.size() * depth);
  };
  struct Refusal {
    std::string pattern;
    std::string_view reason;
  };
  const std::vector<Refusal> refusals = {
      {nested("(?:", ")", 9'500), "nested"},
      {nested("(", ")", 9'500), "nested"},
      {nested("(?=", ")", 9'500), "nested"},
      {nested("[", "]", 13'000), "nested"},
      {"[" + nested("[", "&&a]", 13'000) + "]", "nested"},
      {repeated("\\p{L}", 5 * 10'000), "too large"},
      {"[" + repeated("\\p{L}", 5 * 10'000) + "]", "too large"},
      {repeated("\\p{L}", 1'000'000), "too large"},
      {repeated(".", 1'000'000), "too large"},
  };
  for (const Refusal& refusal : refusals) {
    const Result<RegexpMatcher> matcher = RegexpMatcher::compile(refusal.pattern, false);
    ASSERT_FALSE(matcher.ok()) << refusal.pattern.substr(0, 20);
    EXPECT_NE(matcher.error().find(refusal.reason), std::string::npos) << matcher.error();
  }
  for (const std::string& pattern :
       {nested("(?:", ")", 200), nested("[", "]", 200), repeated("\\p{L}", 5 * 5)}) {
    EXPECT_TRUE(RegexpMatcher::compile(pattern, false).ok()) << pattern.substr(0, 20);
  }
}

// A match that takes time linear in the input is never cut off by the engine's limits.
TEST(RegexpMatcher, LongLinearMatchesComplete) {
  const RegexpMatcher alternatives = RegexpMatcher::compile("^/((?:a|b|c|d|e|f|g|h)+)$", false).value();
  const RegexpMatcher pairs = RegexpMatcher::compile("^/(?:ab|cd|(e)f)+$", false).value();
  for (const std::size_t length : {70'000U, 1'000'000U}) {
    std::vector<GroupSpan> groups;
    EXPECT_EQ(alternatives.match("/" + repeated("abcdefgh", length), &groups), std::optional<bool>(true))
        << length;
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups[0].end - groups[0].begin, length);
    EXPECT_EQ(alternatives.match("/" + repeated("abcdefgh", length) + "z", nullptr),
              std::optional<bool>(false));
    EXPECT_EQ(pairs.match("/" + repeated("abcdef", length), nullptr), std::optional<bool>(true)) << length;
  }
}

// Scans of one-token repeats and comparisons of back-references, which the engine counts no steps for, are
// metered: a pattern that would rescan the input at each step stops within the budget with no answer,
// while a linear match is metered linearly and completes.
TEST(RegexpMatcher, WorkTheEngineDoesNotCountIsMetered) {
  struct Bounded {
    const char* pattern;
    std::string input;
  };
  const std::vector<Bounded> stopped = {
      {"^/((?<x>a+)\\k<x>+b)$", "/" + repeated("a", 100'000) + "cb"},
      {"^/((?<x>a+)\\k<x>+b)$", "/" + repeated("a", 1'000'000) + "cb"},
      {"^/(.*a.*a.*a.*a.*b)$", "/" + repeated("a", 1'000'000)},
      {"[^!]*!", repeated("a", 1'000'000)},
  };
  for (const Bounded& c : stopped) {
    const RegexpMatcher matcher = RegexpMatcher::compile(c.pattern, false).value();
    std::uint64_t work = 0;
    EXPECT_EQ(matcher.match(c.input, nullptr, &work), std::nullopt) << c.pattern;
    EXPECT_GT(work, RegexpMatcher::match_limit(c.input.size())) << c.pattern;
  }
  const std::size_t length = 1'000'000;
  const std::vector<Bounded> linear = {
      {"^/((?:[a-z]*,)+)$", "/" + repeated("abc,", length)},
      {"^/(.*)/(.*)$", "/" + repeated("a", length) + "/b"},
      {"^/(a)\\1*$", "/" + repeated("a", length)},
      {"^/(?<x>ab)(?:\\k<x>)+$", "/" + repeated("ab", length)},
      {"^/(.*a.*a.*b)$", "/" + repeated("a", length) + "b"},
      {"^/([a-z]{2,40})+$", "/" + repeated("a", length)},
  };
  for (const Bounded& c : linear) {
    const RegexpMatcher matcher = RegexpMatcher::compile(c.pattern, false).value();
    std::uint64_t work = 0;
    EXPECT_EQ(matcher.match(c.input, nullptr, &work), std::optional<bool>(true)) << c.pattern;
    EXPECT_LT(work, 40 * c.input.size()) << c.pattern;
  }
}

// Each match has its own stack, meter and match data: the answer is the same alone and with another
// thread matching the same expression at the same time.
TEST(RegexpMatcher, ConcurrentMatchesGiveTheSameAnswers) {
  const std::string pattern = "^/(?:" + std::string(60, '(') + "a" + std::string(60, ')') + ")*$";
  const RegexpMatcher matcher = RegexpMatcher::compile(pattern, false).value();
  const std::string input = "/" + repeated("a", 50'000);
  const std::optional<bool> alone = matcher.match(input, nullptr);
  EXPECT_EQ(alone, std::optional<bool>(true));
  std::array<std::optional<bool>, 4> together;
  std::vector<std::thread> threads;
  for (std::optional<bool>& answer : together) {
    threads.emplace_back([&] { answer = matcher.match(input, nullptr); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const std::optional<bool>& answer : together) {
    EXPECT_EQ(answer, alone);
  }
}

// A pattern whose backtracking explodes still ends, with no answer rather than a wrong one.
TEST(RegexpMatcher, CatastrophicBacktrackingEndsWithoutAnAnswer) {
  const RegexpMatcher matcher = RegexpMatcher::compile("^(?:a|a)*$", false).value();
  EXPECT_EQ(matcher.match(repeated("a", 40) + "!", nullptr), std::nullopt);
}

}  // namespace
}  // namespace lintavel::urlpattern
