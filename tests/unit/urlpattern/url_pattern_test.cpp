// The page-origin patterns of the access policy, and matcher behaviour the shared data leaves thin.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/url/web_url.hpp"
#include "base/urlpattern/url_pattern.hpp"

namespace lintavel {
namespace {

struct OriginCase {
  const char* pattern;
  const char* url;
  bool matches;
};

TEST(CompileUrlPattern, OriginPatternsOfTheGrantTable) {
  const std::vector<OriginCase> cases = {
      {"https://app.lintavel.ir/*", "https://app.lintavel.ir/", true},
      {"https://app.lintavel.ir/*", "https://app.lintavel.ir", true},
      {"https://app.lintavel.ir/*", "https://app.lintavel.ir/tasks/12?view=week#today", true},
      {"https://app.lintavel.ir/*", "https://APP.Lintavel.IR/a", true},
      {"https://app.lintavel.ir/*", "https://app.lintavel.ir:443/a", true},
      {"https://app.lintavel.ir/*", "https://someone:secret@app.lintavel.ir/", true},
      // The parser drops newlines and escapes U+2028, so the open components still match.
      {"https://app.lintavel.ir/*", "https://app.lintavel.ir/a\u2028b?c\nd#e\u2029f", true},
      {"https://app.lintavel.ir/*", "https://app.lintavel.ir:8443/", false},
      {"https://app.lintavel.ir/*", "http://app.lintavel.ir/", false},
      {"https://app.lintavel.ir/*", "wss://app.lintavel.ir/", false},
      {"https://app.lintavel.ir/*", "https://evil.app.lintavel.ir/", false},
      {"https://app.lintavel.ir/*", "https://app.lintavel.ir.evil.example/", false},
      {"https://app.lintavel.ir/*", "https://applintavel.ir/", false},
      {"https://app.lintavel.ir/*", "http://kesta.localhost/index.html", false},
      {"http://192.168.1.10:3000/*", "http://192.168.1.10:3000/", true},
      {"http://192.168.1.10:3000/*", "http://192.168.1.10:3000/board?x#y", true},
      {"http://192.168.1.10:3000/*", "http://192.168.1.10/", false},
      {"http://192.168.1.10:3000/*", "http://192.168.1.11:3000/", false},
      {"http://192.168.1.10:3000/*", "https://192.168.1.10:3000/", false},
      {"http://localhost:3000/*", "http://localhost:3000/", true},
      {"http://localhost:3000/*", "http://LOCALHOST:3000/fixture/page.html", true},
      {"http://localhost:3000/*", "http://localhost:3001/", false},
      {"http://localhost:3000/*", "http://localhost/", false},
      {"http://localhost:3000/*", "http://127.0.0.1:3000/", false},
  };
  for (const OriginCase& c : cases) {
    const Result<UrlPattern> pattern = compile_url_pattern(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern;
    const Result<bool> tested = pattern->test(std::string(c.url));
    ASSERT_TRUE(tested.ok());
    EXPECT_EQ(tested.value(), c.matches) << c.pattern << " against " << c.url;
    const Result<WebUrl> url = parse_web_url(c.url);
    ASSERT_TRUE(url.ok()) << c.url;
    EXPECT_EQ(pattern->test(url.value()), c.matches) << c.pattern << " against the parsed " << c.url;
  }
}

TEST(CompileUrlPattern, ComponentsOfAnOriginPattern) {
  const Result<UrlPattern> pattern = compile_url_pattern("http://localhost:3000/*");
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(pattern->protocol(), "http");
  EXPECT_EQ(pattern->username(), "*");
  EXPECT_EQ(pattern->password(), "*");
  EXPECT_EQ(pattern->hostname(), "localhost");
  EXPECT_EQ(pattern->port(), "3000");
  EXPECT_EQ(pattern->pathname(), "/*");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_EQ(pattern->hash(), "*");
  // No port in the text: only the default port.
  const Result<UrlPattern> https = compile_url_pattern("https://app.lintavel.ir/*");
  ASSERT_TRUE(https.ok());
  EXPECT_EQ(https->port(), "");
}

TEST(CompileUrlPattern, OpenPathQueryAndFragmentWhenLeftOut) {
  struct Case {
    const char* pattern;
    const char* url;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"https://a.example", "https://a.example/any/path?q#f", true},
      {"https://a.example/", "https://a.example/any/path", true},
      {"https://a.example?", "https://a.example/x?y", true},
      {"https://a.example/docs", "https://a.example/docs?page=2#top", true},
      {"https://a.example/docs", "https://a.example/docs/2", false},
      {"https://a.example/docs?v=1", "https://a.example/docs?v=2", false},
  };
  for (const Case& c : cases) {
    const Result<UrlPattern> pattern = compile_url_pattern(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern;
    EXPECT_EQ(pattern->test(std::string(c.url)).value(), c.matches) << c.pattern << " against " << c.url;
  }
  // The standard constructor keeps an explicit "/" path exact.
  const Result<UrlPattern> standard = make_url_pattern(std::string("https://a.example/"));
  ASSERT_TRUE(standard.ok());
  EXPECT_FALSE(standard->test(std::string("https://a.example/x")).value());
}

TEST(CompileUrlPattern, RefusesWhatIsNoAbsolutePattern) {
  for (const char* text : {"/relative/*", "app.lintavel.ir/*", "https://app.lintavel.ir:99999/*",
                           "https://bad host/*", "https://app.lintavel.ir/(unclosed", "https://{a/*"}) {
    EXPECT_FALSE(compile_url_pattern(text).ok()) << text;
  }
}

// Path and query patterns are canonicalised as a special URL's are, like the URLs they are tested against.
TEST(CompileUrlPattern, PathAndQueryCanonicalisedAsInASpecialUrl) {
  struct Case {
    const char* pattern;
    const char* pathname;
    const char* search;
    const char* url;
  };
  const std::vector<Case> cases = {
      {"https://x/a\\\\b", "/a/b", "*", "https://x/a/b"},
      {"https://x/a\\\\b", "/a/b", "*", "https://x/a\\b"},
      {"https://x/?a'b", "/", "a%27b", "https://x/?a'b"},
      {"https://x/?a%27b", "/", "a%27b", "https://x/?a'b"},
      {"https://x/a b?c d", "/a%20b", "c%20d", "https://x/a b?c d"},
  };
  for (const Case& c : cases) {
    const Result<UrlPattern> pattern = make_url_pattern(std::string(c.pattern));
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->pathname(), c.pathname) << c.pattern;
    EXPECT_EQ(pattern->search(), c.search) << c.pattern;
    EXPECT_TRUE(pattern->test(std::string(c.url)).value()) << c.pattern << " against " << c.url;
  }
  UrlPatternInit init;
  init.pathname = "/a\\\\b";
  init.search = "a'b";
  const Result<UrlPattern> from_init = make_url_pattern(init);
  ASSERT_TRUE(from_init.ok());
  EXPECT_EQ(from_init->pathname(), "/a/b");
  EXPECT_EQ(from_init->search(), "a%27b");
}

TEST(UrlPatternMatcher, GroupsFollowTheBacktrackingOrder) {
  struct Case {
    const char* pathname;
    const char* input;
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
  };
  const std::vector<Case> cases = {
      // Segment wildcards are lazy, full wildcards greedy.
      {"/:a-:b", "/x-y-z", {{"a", "x"}, {"b", "y-z"}}},
      {"/*-*", "/x-y-z", {{"0", "x-y"}, {"1", "z"}}},
      {"/:a?/:b", "/only", {{"a", std::nullopt}, {"b", "only"}}},
      {"/:rest+", "/a/b/c", {{"rest", "a/b/c"}}},
      {"/:rest*", "", {{"rest", std::nullopt}}},
      {"/:rest*", "/a", {{"rest", "a"}}},
      {"{/:x}*/end", "/p/q/end", {{"x", "p/q"}}},
      {"/:n(\\d+)/*", "/42/rest", {{"n", "42"}, {"0", "rest"}}},
  };
  for (const Case& c : cases) {
    UrlPatternInit init;
    init.pathname = c.pathname;
    const Result<UrlPattern> pattern = make_url_pattern(init);
    ASSERT_TRUE(pattern.ok()) << c.pathname << ": " << pattern.error();
    UrlPatternInit input;
    input.pathname = c.input;
    const Result<std::optional<UrlPatternResult>> result = pattern->exec(input);
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(result.value().has_value()) << c.pathname << " against " << c.input;
    EXPECT_EQ(result.value()->pathname.groups, c.groups) << c.pathname << " against " << c.input;
  }
}

TEST(UrlPatternMatcher, IgnoreCaseFoldsFixedTextOfPathSearchAndHash) {
  UrlPatternInit init;
  init.pathname = "/Straße/:id";
  init.search = "Q=1";
  const Result<UrlPattern> pattern = make_url_pattern(init, std::nullopt, UrlPatternOptions{true});
  ASSERT_TRUE(pattern.ok());
  EXPECT_FALSE(pattern->test(std::string("https://x.example/STRASSE/7?q=1")).value());
  EXPECT_TRUE(pattern->test(std::string("https://x.example/stra%C3%9Fe/7?q=1")).value());
  EXPECT_TRUE(pattern->test(std::string("https://x.example/STRA%c3%9fE/7?q=1")).value());
  EXPECT_FALSE(pattern->test(std::string("https://x.example/strasse/7?q=1")).value());
}

TEST(UrlPatternMatcher, LongInputsNeitherExhaustTheStackNorFail) {
  std::string path;
  for (int i = 0; i < 100000; ++i) {
    path += "/ab";
  }
  UrlPatternInit input;
  input.pathname = path;
  UrlPatternInit init;
  init.pathname = "/:segments+";
  const Result<UrlPattern> repeated = make_url_pattern(init);
  ASSERT_TRUE(repeated.ok());
  EXPECT_TRUE(repeated->test(input).value());
  input.pathname = path + "/";
  EXPECT_FALSE(repeated->test(input).value());

  init.pathname = "/:rest([ab\\/]+)";
  const Result<UrlPattern> regexp = make_url_pattern(init);
  ASSERT_TRUE(regexp.ok()) << regexp.error();
  input.pathname = path;
  EXPECT_TRUE(regexp->test(input).value());
  input.pathname = path + "/c";
  EXPECT_FALSE(regexp->test(input).value());
}

// Regexp groups read as the language's RegExp with the "v" flag reads them.
TEST(UrlPatternMatcher, RegexpGroupsFollowTheLanguage) {
  enum class Outcome : std::uint8_t { refused, no_match, match };
  struct Case {
    const char* component;  // "hostname" or "pathname"
    const char* pattern;
    const char* url;
    Outcome outcome;
    std::optional<std::string> first_group;
  };
  const std::vector<Case> cases = {
      {"pathname", "/:foo((?<x>a))", "https://x/a", Outcome::match, "a"},
      {"pathname", "/((?<=\\/)a)", "https://x/a", Outcome::match, "a"},
      {"pathname", "/((?<!\\/)a)", "https://x/a", Outcome::no_match, {}},
      {"hostname", "([\\p{L}])", "https://a/", Outcome::match, "a"},
      {"hostname", "(\\p{Script=Latin}+)", "https://ab/", Outcome::match, "ab"},
      {"hostname", "(\\p{Lu})", "https://a/", Outcome::no_match, {}},
      {"hostname", "(\\p{Letter}\\p{gc=Ll}\\p{Assigned})", "https://abc/", Outcome::match, "abc"},
      {"hostname", "(\\p{Latin})", "https://a/", Outcome::refused, {}},
      {"pathname", "/(\\u{61}+)", "https://x/aa", Outcome::match, "aa"},
      {"pathname", "/(\\x61\\u0062)", "https://x/ab", Outcome::match, "ab"},
      {"pathname", "/(a)-(\\1)", "https://x/a-a", Outcome::match, "a"},
      {"pathname", "/(a)-(\\1)", "https://x/a-b", Outcome::no_match, {}},
      {"pathname", "/((?<n>a)\\k<n>)", "https://x/aa", Outcome::match, "aa"},
      {"hostname", "(\\1)a", "https://a/", Outcome::match, ""},
      {"pathname", "/([[a-z]--[b-y]])", "https://x/z", Outcome::match, "z"},
      {"pathname", "/([[a-z]--[b-y]])", "https://x/c", Outcome::no_match, {}},
      {"pathname", "/([\\w&&\\d])", "https://x/7", Outcome::match, "7"},
      {"pathname", "/([^\\d--[5]])", "https://x/5", Outcome::match, "5"},
      {"pathname", "/([\\q{a|b}c])", "https://x/b", Outcome::match, "b"},
      {"pathname", "/(\\cA)", "https://x/A", Outcome::no_match, {}},
      {"pathname", "/(\\s)", "https://x/%20", Outcome::no_match, {}},
      {"pathname", "/(.)", "https://x/a", Outcome::match, "a"},
      // An optional iteration that matches nothing does not take part.
      {"hostname", "(x?)?a", "https://a/", Outcome::match, std::nullopt},
      {"hostname", "((?:x?)*)a", "https://a/", Outcome::match, ""},
      {"pathname", "/((?:(?<i>b?))?)", "https://x/", Outcome::match, ""},
      // Past the minimum, an empty iteration does not count either: the last non-empty one stays.
      {"pathname", "/((?:(?<i>a*))+-\\k<i>)", "https://x/aa-aa", Outcome::match, "aa-aa"},
      {"pathname", "/((?:(?<i>a*))*-\\k<i>)", "https://x/aa-aa", Outcome::match, "aa-aa"},
      {"pathname", "/((?:(?<i>a?\?))+-\\k<i>)", "https://x/aa-a", Outcome::match, "aa-a"},
      // Valid in other modes, errors in this one.
      {"pathname", "/(])", "https://x/", Outcome::refused, {}},
      {"pathname", "/(\\-)", "https://x/-", Outcome::refused, {}},
      {"pathname", "/(a**)", "https://x/a", Outcome::refused, {}},
      {"pathname", "/(a{)", "https://x/a", Outcome::refused, {}},
      {"pathname", "/([a-])", "https://x/a", Outcome::refused, {}},
      {"pathname", "/([a&&&b])", "https://x/a", Outcome::refused, {}},
      {"pathname", "/([a&&&])", "https://x/a", Outcome::refused, {}},
      {"pathname", "/([\\w--\\d&&a])", "https://x/a", Outcome::refused, {}},
      {"pathname", "/(\\c1)", "https://x/a", Outcome::refused, {}},
      {"pathname", "/(\\2)", "https://x/a", Outcome::refused, {}},
      {"pathname", "/(\\55555555555555555555})", "https://x/a", Outcome::refused, {}},
      {"pathname", "/(\\k<y>)", "https://x/a", Outcome::refused, {}},
      {"pathname", "/(\\p{letter})", "https://x/a", Outcome::refused, {}},
      {"pathname", "/(\\m)", "https://x/a", Outcome::refused, {}},
      // Lone surrogates never occur in a component's text.
      {"pathname", "/(a\\uD800?)", "https://x/a", Outcome::match, "a"},
      {"pathname", "/([\\uD800-\\uDFFFa])", "https://x/a", Outcome::match, "a"},
      // Expressible in the language, not in the engine: refused rather than matched otherwise.
      {"pathname", "/((?<=a+)b)", "https://x/ab", Outcome::refused, {}},
      {"pathname", "/([\\q{ab}])", "https://x/ab", Outcome::refused, {}},
      {"pathname", "/(a{0,99999999999999999999})", "https://x/a", Outcome::refused, {}},
  };
  for (const Case& c : cases) {
    UrlPatternInit init;
    (std::string_view(c.component) == "hostname" ? init.hostname : init.pathname) = c.pattern;
    const Result<UrlPattern> pattern = make_url_pattern(init);
    if (c.outcome == Outcome::refused) {
      EXPECT_FALSE(pattern.ok()) << c.pattern;
      continue;
    }
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
    const Result<std::optional<UrlPatternResult>> result = pattern->exec(std::string(c.url));
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().has_value(), c.outcome == Outcome::match) << c.pattern << " against " << c.url;
    if (c.outcome == Outcome::match) {
      const UrlPatternComponentResult& component =
          std::string_view(c.component) == "hostname" ? result.value()->hostname : result.value()->pathname;
      ASSERT_FALSE(component.groups.empty()) << c.pattern;
      EXPECT_EQ(component.groups.front().second, c.first_group) << c.pattern << " against " << c.url;
    }
  }
}

// Every group of a pathname as the language reads it, for repeats whose body may match the empty text,
// captures read from the right inside a lookbehind, and fixed text canonicalised to nothing.
TEST(UrlPatternMatcher, PathnameGroupsAsTheLanguageReadsThem) {
  struct Row {
    const char* pattern;
    const char* path;
    std::optional<std::vector<std::optional<std::string>>> groups;  // nullopt: no match
  };
  using Groups = std::vector<std::optional<std::string>>;
  const std::vector<Row> rows = {
      // Up to the minimum an iteration may be empty and the repeat goes on; past it, it may not.
      {"/((?:|a){2,})(.*)", "/ab", Groups{"a", "b"}},
      {"/((?:|a){2,3})(.*)", "/ab", Groups{"a", "b"}},
      {"/((?:a?\?){2,})(.*)", "/ab", Groups{"a", "b"}},
      {"/((?:|a){2,}?)(.*)", "/ab", Groups{"", "ab"}},
      {"/((?:|a){1,2})(.*)", "/aab", Groups{"a", "ab"}},
      {"/((?:|a){1,})(.*)", "/aab", Groups{"aa", "b"}},
      {"/((?:|a){3})(.*)", "/ab", Groups{"", "ab"}},
      {"/((?:a|){2,})(.*)", "/aab", Groups{"aa", "b"}},
      // Read from the right, the last iteration of a lookbehind's repeat is its leftmost.
      {"/(..(?<=(?<g>.){2})\\k<g>)", "/aba", Groups{"aba"}},
      {"/(..(?<=(?<g>.){2})\\k<g>)", "/abb", std::nullopt},
      {"/(...(?<=(?<g>.)(?<h>.){2})\\k<g>\\k<h>)", "/abcab", Groups{"abcab"}},
      // "x/.." canonicalises to nothing, which a "+" takes once.
      {"/a{x/..}+b", "/ab", Groups{}},
      {"/a{x/..}*b", "/ab", Groups{}},
  };
  for (const Row& row : rows) {
    UrlPatternInit init;
    init.pathname = row.pattern;
    const Result<UrlPattern> pattern = make_url_pattern(init);
    ASSERT_TRUE(pattern.ok()) << row.pattern << ": " << pattern.error();
    const Result<std::optional<UrlPatternResult>> result = pattern->exec(std::string("https://x") + row.path);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().has_value(), row.groups.has_value()) << row.pattern << " on " << row.path;
    if (!row.groups) {
      continue;
    }
    Groups actual;
    for (const auto& [name, value] : result.value()->pathname.groups) {
      actual.push_back(value);
    }
    EXPECT_EQ(actual, *row.groups) << row.pattern << " on " << row.path;
  }
}

// Nested repeats fail a hopeless match within the cost limit instead of backtracking for minutes; a
// match that exists is still found.
TEST(UrlPatternMatcher, NestedRepeatsEndWithinTheCostLimit) {
  UrlPatternInit init;
  init.hostname = "*+(b)";
  const Result<UrlPattern> pattern = make_url_pattern(init);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_FALSE(pattern->test(std::string("https://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/")).value());
  EXPECT_TRUE(pattern->test(std::string("https://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab/")).value());

  // Exponential for a backtracking engine whatever it optimises; the limit ends it.
  init.hostname = "((?:a|aa)+[ab])";
  const Result<UrlPattern> alternatives = make_url_pattern(init);
  ASSERT_TRUE(alternatives.ok()) << alternatives.error();
  const std::string letters(60, 'a');
  EXPECT_FALSE(alternatives->test(std::string("https://" + letters + "c/")).value());
  EXPECT_TRUE(alternatives->test(std::string("https://" + letters + "b/")).value());
}

// Runs of wildcards without any regexp group: polynomial in the matcher, so construction and matching
// finish at once.
TEST(UrlPatternMatcher, RunsOfWildcardsMatchInPolynomialSteps) {
  const std::string stars(40, '*');
  EXPECT_FALSE(make_url_pattern("h" + stars + "x://a/b").ok() &&
               make_url_pattern("h" + stars + "x://a/b")->test(std::string("https://a/b")).value());
  UrlPatternInit init;
  init.pathname = "/" + stars + "x";
  const Result<UrlPattern> pattern = make_url_pattern(init);
  ASSERT_TRUE(pattern.ok());
  const std::string path = "/" + std::string(200, 'a');
  EXPECT_FALSE(pattern->test(std::string("https://h" + path)).value());
  EXPECT_TRUE(pattern->test(std::string("https://h" + path + "x")).value());
}

}  // namespace
}  // namespace lintavel
