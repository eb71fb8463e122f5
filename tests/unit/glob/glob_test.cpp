#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/glob/glob.hpp"

namespace lintavel {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(GlobPattern, MatchesByTheRules) {
  const std::vector<GlobCase> cases = {
      // Literals: whole label, case-sensitive.
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"splash", "splash", true},
      {"", "", true},
      {"", "x", false},
      {"پنجره", "پنجره", true},
      // "/" and "\" are one character.
      {"a/b", "a\\b", true},
      {"a\\b", "a/b", true},
      // "?" and "*".
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"?", "ж", true},
      {"*", "", true},
      {"win-*", "win-", true},
      {"win-*", "win-42", true},
      {"*-*", "a-b-c", true},
      {"*.txt", ".txt", true},
      {"*x", "abc", false},
      {"a*", "a/b", true},
      // Classes, ranges, negation; "]" first is a member.
      {"w[0-9]", "w7", true},
      {"w[0-9]", "wx", false},
      {"w[!0-9]", "wx", true},
      {"w[!0-9]", "w7", false},
      {"[ab-]", "-", true},
      {"[]]", "]", true},
      {"[!]]", "a", true},
      {"[/]", "\\", true},
      {"w[0-9]", "w", false},
      // A class takes "/" exactly when it takes "\", ranges and negation included.
      {"[Z-a]", "\\", true},
      {"[Z-a]", "/", true},
      {"a[/-0]b", "a/b", true},
      {"a[/-0]b", "a\\b", true},
      {"[!Z-a]", "/", false},
      {"[!Z-a]", "\\", false},
      {"[!/-0]", "\\", false},
      {"[!\\]", "/", false},
      {"[!a-c]", "/", true},
      {"[!a-c]", "\\", true},
      {"[0-9]", "/", false},
      {"[0-9]", "\\", false},
      // "**" between separators: whole parts only.
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"**/b", "b", true},
      {"**/b", "x\\y/b", true},
      {"a/**", "a/x/y", true},
      {"**", "anything/at/all", true},
      // A separator that ends the pattern must be matched, also right after "**".
      {"**/", "z", false},
      {"**/", "", false},
      {"**/", "z/", true},
      {"**/", "/", true},
      {"**/", "x/y\\", true},
      {"a/**/", "a/x", false},
      {"a/**/", "a/", true},
      {"a/**/", "a", false},
      {"a/**/", "a/x/", true},
      {"a/**/", "a/x/y/", true},
      {"a/**/", "b/x/", false},
  };
  for (const GlobCase& c : cases) {
    const Result<GlobPattern> pattern = compile_glob_pattern(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern;
    EXPECT_EQ(pattern->matches(c.text), c.matches) << "\"" << c.pattern << "\" against \"" << c.text << "\"";
  }
}

// Stars that can split the text many ways: each (token, position) pair is tried once, so a
// mismatch is found in polynomial steps rather than after every split (this once took minutes).
TEST(GlobPattern, ManyStarsFailInPolynomialSteps) {
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*a";
  pattern += "*b";
  const Result<GlobPattern> glob = compile_glob_pattern(pattern);
  ASSERT_TRUE(glob.ok());
  EXPECT_FALSE(glob->matches(std::string(200, 'a')));
  EXPECT_TRUE(glob->matches(std::string(200, 'a') + "b"));
}

TEST(GlobPattern, RefusesMalformedPatterns) {
  for (const char* text : {"[ab", "[!", "[", "a**", "**b", "a/***/b"}) {
    EXPECT_FALSE(compile_glob_pattern(text).ok()) << text;
  }
}

}  // namespace
}  // namespace lintavel
