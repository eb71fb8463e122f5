// The own matcher against the regular-expression engine running the expression the same part list stands for.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/urlpattern/component_matcher.hpp"
#include "base/urlpattern/pattern_parser.hpp"
#include "base/urlpattern/regexp_matcher.hpp"

namespace lintavel::urlpattern {
namespace {

Result<std::string> keep(std::string_view value) {
  return std::string(value);
}

std::string random_pattern(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "a",     "b",    "/",      "-",   ".",      ":x", ":y",   "*",      "(a|b)", "{a}",
      "{/:z}", "{-*}", "{.:w-}", "?",   "+",      "*",  "/",    "/",      "{/*}+", "{/:v}*",
      "{ab}+", "{a}*", ":u+",    ":t*", "{-*.}+", "*?", "{b}?", "{a:s}+", "{/*-}*"};
  std::uniform_int_distribution<std::size_t> count(1, 7);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string pattern;
  const std::size_t n = count(random);
  for (std::size_t i = 0; i < n; ++i) {
    pattern += pieces[pick(random)];
  }
  return pattern;
}

// Short texts over the pieces' own characters, with a line terminator, a two-byte and a four-byte code point.
std::string random_input(std::mt19937& random, bool ignore_case) {
  static const std::vector<std::string> alphabet = {"a", "b", "/",  "-",        ".",
                                                    "a", "/", "\n", "\xC3\xA9", "\xF0\x9F\x98\x80"};
  static const std::vector<std::string> cased = {"a", "A", "b", "B", "/", "-", "."};
  const std::vector<std::string>& letters = ignore_case ? cased : alphabet;
  std::uniform_int_distribution<std::size_t> length(0, 10);
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string input;
  const std::size_t n = length(random);
  for (std::size_t i = 0; i < n; ++i) {
    input += letters[pick(random)];
  }
  return input;
}

// The own matcher of a pattern's parts and the expression the same parts stand for.
struct BothMatchers {
  ComponentMatcher matcher;
  RegexpMatcher expression;
};

Result<BothMatchers> compile_both(const std::string& text, const PatternOptions& options) {
  const Result<std::vector<Part>> parts = parse_pattern_string(text, options, keep);
  if (!parts) {
    return make_error(parts.error());
  }
  Result<ComponentMatcher> matcher = ComponentMatcher::compile(parts.value(), options);
  if (!matcher) {
    return make_error(matcher.error());
  }
  Result<RegexpMatcher> expression =
      RegexpMatcher::compile(generate_regexp_source(parts.value(), options), options.ignore_case);
  if (!expression) {
    return make_error(expression.error());
  }
  return BothMatchers{std::move(matcher).value(), std::move(expression).value()};
}

// The own matcher and the expression agree on whether `input` matches and on every group's span. Counts
// the comparison in `compared` unless the engine's cost limit stopped the expression.
void expect_same_as_expression(const ComponentMatcher& matcher, const RegexpMatcher& expression,
                               const std::string& pattern, const std::string& input,
                               const PatternOptions& options, std::size_t& compared) {
  std::vector<GroupSpan> expected;
  const std::optional<bool> expected_result = expression.match(input, &expected);
  if (!expected_result) {
    return;
  }
  ++compared;
  const std::string where = "pattern " + pattern + " input \"" + input + "\" delimiter \"" +
                            options.delimiter + "\"" + (options.ignore_case ? " ignoring case" : "");
  std::vector<GroupSpan> groups;
  ASSERT_EQ(matcher.match(input, &groups), *expected_result) << where;
  ASSERT_EQ(matcher.match(input, nullptr), *expected_result) << where;
  if (!*expected_result) {
    return;
  }
  ASSERT_EQ(groups.size(), expected.size()) << where;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    ASSERT_EQ(groups[g].matched, expected[g].matched) << where << " group " << g;
    if (expected[g].matched) {
      EXPECT_EQ(groups[g].begin, expected[g].begin) << where << " group " << g;
      EXPECT_EQ(groups[g].end, expected[g].end) << where << " group " << g;
    }
  }
}

TEST(ComponentMatcher, AgreesWithTheRegularExpressionOfItsParts) {
  std::mt19937 random(20261217);
  std::vector<PatternOptions> all_options = {pathname_pattern_options(), hostname_pattern_options(),
                                             default_pattern_options(), pathname_pattern_options()};
  all_options.back().ignore_case = true;
  std::size_t compared = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string text = random_pattern(random);
    for (const PatternOptions& options : all_options) {
      const Result<std::vector<Part>> parts = parse_pattern_string(text, options, keep);
      if (!parts) {
        continue;
      }
      std::vector<Part> own_parts = parts.value();
      for (Part& part : own_parts) {
        // The custom regexp piece is there to shape the parse; the own matcher sees a wildcard in its place.
        if (part.type == PartType::regexp) {
          part.type = PartType::full_wildcard;
          part.value.clear();
        }
      }
      const Result<ComponentMatcher> matcher = ComponentMatcher::compile(own_parts, options);
      ASSERT_TRUE(matcher.ok()) << text;
      ASSERT_FALSE(matcher->uses_regexp());
      const Result<RegexpMatcher> expression =
          RegexpMatcher::compile(generate_regexp_source(own_parts, options), options.ignore_case);
      ASSERT_TRUE(expression.ok()) << text << ": " << expression.error();
      for (int i = 0; i < 12; ++i) {
        expect_same_as_expression(*matcher, *expression, text, random_input(random, options.ignore_case),
                                  options, compared);
      }
    }
  }
  EXPECT_GT(compared, 30000U);
}

// The shapes whose every split a backtracking search would try, on texts long enough to show a wrong
// greedy or lazy choice, yet short enough for the expression engine's cost limit.
TEST(ComponentMatcher, WildcardRunsOnLongerTextsAgreeWithTheExpression) {
  const std::vector<std::string> patterns = {"/*-*!",    "/*/*/end", "/:a-:b!", "/*-*-*-*-*-*-*-*!",
                                             "/:x+/end", "{/:x}*/*", "/*+-*",   "{/*-}+!",
                                             "/:a/*/:b", "{-:q}+*"};
  const std::vector<std::string> units = {"-", "a-", "a/", "/-", "-!", "ab/", "a-b!/", "end/"};
  std::mt19937 random(42);
  std::uniform_int_distribution<std::size_t> pick(0, units.size() - 1);
  const PatternOptions options = pathname_pattern_options();
  std::size_t compared = 0;
  for (const std::string& text : patterns) {
    const Result<BothMatchers> both = compile_both(text, options);
    ASSERT_TRUE(both.ok()) << text;
    for (int round = 0; round < 60; ++round) {
      std::string input = "/";
      while (input.size() < 60) {
        input += units[pick(random)];
      }
      for (const char* tail : {"", "!", "end", "/end", "-x!"}) {
        expect_same_as_expression(both->matcher, both->expression, text, input + tail, options, compared);
      }
    }
  }
  // Only the eight wildcards outrun the engine's limit on these lengths.
  EXPECT_GT(compared, 2500U);
}

// What the language captures for the shapes above, spelled out.
TEST(ComponentMatcher, CapturesWhatTheLanguageCaptures) {
  struct Case {
    const char* pattern;
    const char* input;
    std::vector<std::optional<std::string>> groups;  // nullopt: no match, or a group that took no part
    bool matches = true;
  };
  const std::vector<Case> cases = {
      {"/*-*!", "/a-b-c!", {"a-b", "c"}},  // greedy first wildcard: the last "-"
      {"/*-*!", "/a-b-c", {}, false},
      {"/:a-:b!", "/x-y-z!", {"x", "y-z"}},      // lazy segment: the first "-"
      {"/:a-:b!", "/x/y-z!", {}, false},         // a segment stops at "/"
      {"/*/*/end", "/a/b/c/end", {"a/b", "c"}},  // greedy: the first wildcard crosses segments
      {"/:x+/end", "/a/b/end", {"a/b"}},
      {"/:x*/end", "/end", {std::nullopt}},      // the optional repeated group is skipped
      {"{/:x}?/:y", "/a", {std::nullopt, "a"}},  // a lone segment goes to the group that must take one
      {"a*?", "a", {std::nullopt}},              // "(.*)?" never takes the empty text
      {"a*?", "ab", {"b"}},
      {"/*?", "/", {""}},  // with its prefix the optional group is not empty
      {"/*+-*", "/a-b-c", {"a-b", "c"}},
  };
  const PatternOptions options = pathname_pattern_options();
  for (const Case& c : cases) {
    const Result<std::vector<Part>> parts = parse_pattern_string(c.pattern, options, keep);
    ASSERT_TRUE(parts.ok()) << c.pattern;
    const Result<ComponentMatcher> matcher = ComponentMatcher::compile(parts.value(), options);
    ASSERT_TRUE(matcher.ok()) << c.pattern;
    std::vector<GroupSpan> groups;
    const std::string input = c.input;
    ASSERT_EQ(matcher->match(input, &groups), c.matches) << c.pattern << " \"" << input << "\"";
    if (!c.matches) {
      continue;
    }
    ASSERT_EQ(groups.size(), c.groups.size()) << c.pattern;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::optional<std::string> actual =
          groups[g].matched ? std::optional(input.substr(groups[g].begin, groups[g].end - groups[g].begin))
                            : std::nullopt;
      EXPECT_EQ(actual, c.groups[g]) << c.pattern << " \"" << input << "\" group " << g;
    }
  }
}

// Many steps on a long input keep only some rows and recompute the others for captures: the greedy first
// wildcard still takes all but what the others need, and every later one its own item, across the blocks
// of steps recomputed. The same pattern on a short input holds all rows at once.
TEST(ComponentMatcher, ManyStepsOnLongInputsCaptureAsWithAllRowsHeld) {
  constexpr std::size_t kWildcards = 301;
  std::string pattern = "/";
  for (std::size_t i = 0; i + 1 < kWildcards; ++i) {
    pattern += "*-";
  }
  pattern += "*";
  const PatternOptions options = pathname_pattern_options();
  const Result<std::vector<Part>> parts = parse_pattern_string(pattern, options, keep);
  ASSERT_TRUE(parts.ok());
  const ComponentMatcher matcher = ComponentMatcher::compile(parts.value(), options).value();
  for (const std::size_t item_length : {2U, 300U}) {
    const std::string item(item_length, 'a');
    std::string input = "/";
    for (std::size_t i = 0; i < 400; ++i) {
      input += item + "-";
    }
    input += "z";
    std::vector<GroupSpan> groups;
    ASSERT_TRUE(matcher.match(input, &groups)) << item_length;
    EXPECT_TRUE(matcher.match(input, nullptr));
    EXPECT_FALSE(matcher.match(input + "\n", nullptr));
    ASSERT_EQ(groups.size(), kWildcards);
    const auto text = [&](std::size_t g) {
      return input.substr(groups[g].begin, groups[g].end - groups[g].begin);
    };
    EXPECT_EQ(text(0).size(), 101 * item_length + 100) << item_length;
    for (std::size_t g = 1; g + 1 < kWildcards; ++g) {
      ASSERT_EQ(text(g), item) << item_length << " group " << g;
    }
    EXPECT_EQ(text(kWildcards - 1), "z");
  }
}

// Fixed text followed by one closing wildcard is decided by a prefix compare; it must still agree with the
// expression on line terminators (LF, CR, U+2028, U+2029), non-ASCII text, case and the wildcard's capture.
TEST(ComponentMatcher, FixedTextThenWildcardAgreesWithTheExpression) {
  const std::vector<std::string> patterns = {"/*",       "/tasks/*", "/tasks*", "*",
                                             "/a/:id/*", "/a*?",     "/a",      "/A/*"};
  const std::vector<std::string> inputs = {
      "",      "/",     "/tasks", "/tasks/",        "/tasks/x",        "/Tasks/x",     "/a",  "/a/b",
      "tasks", "/x\ny", "/x\ry",  "/x\xE2\x80\xA8", "/x\xE2\x80\xA9y", "/caf\xC3\xA9", "/A/b"};
  std::size_t compared = 0;
  for (const PatternOptions& options : {pathname_pattern_options(), default_pattern_options()}) {
    for (const std::string& text : patterns) {
      const Result<BothMatchers> both = compile_both(text, options);
      ASSERT_TRUE(both.ok()) << text;
      for (const std::string& input : inputs) {
        expect_same_as_expression(both->matcher, both->expression, text, input, options, compared);
      }
    }
  }
  EXPECT_EQ(compared, 2 * patterns.size() * inputs.size());
}

}  // namespace
}  // namespace lintavel::urlpattern
