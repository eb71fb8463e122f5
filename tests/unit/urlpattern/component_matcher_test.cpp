// The own matcher against the regular-expression engine running the expression the same part list stands for.
#include <gtest/gtest.h>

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
  static const std::vector<std::string> pieces = {"a",      "b", "/",     "-",   ".",     ":x",
                                                  ":y",     "*", "(a|b)", "{a}", "{/:z}", "{-*}",
                                                  "{.:w-}", "?", "+",     "*",   "/",     "/"};
  std::uniform_int_distribution<std::size_t> count(1, 6);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string pattern;
  const std::size_t n = count(random);
  for (std::size_t i = 0; i < n; ++i) {
    pattern += pieces[pick(random)];
  }
  return pattern;
}

std::string random_input(std::mt19937& random) {
  static const std::string alphabet = "ab/-.";
  std::uniform_int_distribution<std::size_t> length(0, 7);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string input;
  const std::size_t n = length(random);
  for (std::size_t i = 0; i < n; ++i) {
    input += alphabet[pick(random)];
  }
  return input;
}

TEST(ComponentMatcher, AgreesWithTheRegularExpressionOfItsParts) {
  std::mt19937 random(20261217);
  const std::vector<PatternOptions> all_options = {pathname_pattern_options(), hostname_pattern_options(),
                                                   default_pattern_options()};
  std::size_t compared = 0;
  for (int round = 0; round < 3000; ++round) {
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
          RegexpMatcher::compile(generate_regexp_source(own_parts, options), false);
      ASSERT_TRUE(expression.ok()) << text << ": " << expression.error();
      for (int i = 0; i < 12; ++i) {
        const std::string input = random_input(random);
        std::vector<GroupSpan> expected;
        const std::optional<bool> expected_result = expression->match(input, &expected);
        ASSERT_TRUE(expected_result.has_value());
        const bool expected_match = *expected_result;
        std::vector<GroupSpan> groups;
        const bool actual_match = matcher->match(input, &groups);
        ASSERT_EQ(actual_match, expected_match)
            << "pattern " << text << " input \"" << input << "\" delimiter \"" << options.delimiter << "\"";
        ++compared;
        if (!expected_match) {
          continue;
        }
        ASSERT_EQ(groups.size(), expected.size()) << text;
        for (std::size_t g = 0; g < groups.size(); ++g) {
          ASSERT_EQ(groups[g].matched, expected[g].matched) << text << " \"" << input << "\" group " << g;
          if (expected[g].matched) {
            EXPECT_EQ(input.substr(groups[g].begin, groups[g].end - groups[g].begin),
                      input.substr(expected[g].begin, expected[g].end - expected[g].begin))
                << "pattern " << text << " input \"" << input << "\" group " << g << " delimiter \""
                << options.delimiter << "\"";
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 10000U);
}

// Fixed text followed by one closing wildcard is decided by a prefix compare; it must still agree with the
// expression on line terminators (LF, CR, U+2028, U+2029), non-ASCII text, case and the wildcard's capture.
TEST(ComponentMatcher, FixedTextThenWildcardAgreesWithTheExpression) {
  const std::vector<std::string> patterns = {"/*",       "/tasks/*", "/tasks*", "*",
                                             "/a/:id/*", "/a*?",     "/a",      "/A/*"};
  const std::vector<std::string> inputs = {
      "",      "/",     "/tasks", "/tasks/",        "/tasks/x",        "/Tasks/x",     "/a",  "/a/b",
      "tasks", "/x\ny", "/x\ry",  "/x\xE2\x80\xA8", "/x\xE2\x80\xA9y", "/caf\xC3\xA9", "/A/b"};
  for (const PatternOptions& options : {pathname_pattern_options(), default_pattern_options()}) {
    for (const std::string& text : patterns) {
      const Result<std::vector<Part>> parts = parse_pattern_string(text, options, keep);
      ASSERT_TRUE(parts.ok()) << text;
      const Result<ComponentMatcher> matcher = ComponentMatcher::compile(parts.value(), options);
      ASSERT_TRUE(matcher.ok()) << text;
      const Result<RegexpMatcher> expression =
          RegexpMatcher::compile(generate_regexp_source(parts.value(), options), false);
      ASSERT_TRUE(expression.ok()) << text;
      for (const std::string& input : inputs) {
        std::vector<GroupSpan> expected;
        const std::optional<bool> expected_match = expression->match(input, &expected);
        ASSERT_TRUE(expected_match.has_value());
        std::vector<GroupSpan> groups;
        ASSERT_EQ(matcher->match(input, &groups), *expected_match) << text << " \"" << input << "\"";
        EXPECT_EQ(matcher->match(input, nullptr), *expected_match) << text << " \"" << input << "\"";
        if (!*expected_match) continue;
        ASSERT_EQ(groups.size(), expected.size()) << text;
        for (std::size_t g = 0; g < groups.size(); ++g) {
          EXPECT_EQ(groups[g].matched, expected[g].matched) << text << " \"" << input << "\"";
          EXPECT_EQ(input.substr(groups[g].begin, groups[g].end - groups[g].begin),
                    input.substr(expected[g].begin, expected[g].end - expected[g].begin))
              << text << " \"" << input << "\" group " << g;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lintavel::urlpattern
