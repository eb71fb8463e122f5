// The page-origin patterns of the access policy, and matcher behaviour the shared data leaves thin.
#include <gtest/gtest.h>

#include <string>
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

TEST(UrlPatternMatcher, LongInputsNeitherExhaustTheStackNorMatchPastTheRegexpLimit) {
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

  init.pathname = "/:rest([ab/]+)";
  const Result<UrlPattern> regexp = make_url_pattern(init);
  ASSERT_TRUE(regexp.ok());
  input.pathname = path.substr(0, 3 * 1000);
  EXPECT_TRUE(regexp->test(input).value());
  input.pathname = path;
  EXPECT_FALSE(regexp->test(input).value());
}

TEST(UrlPatternMatcher, RegexpGroupsReadOnlyWhereTheDialectsAgree) {
  UrlPatternInit init;
  init.pathname = "/:id(\\d+)";
  const Result<UrlPattern> digits = make_url_pattern(init);
  ASSERT_TRUE(digits.ok());
  EXPECT_TRUE(digits->has_regexp_groups());
  EXPECT_TRUE(digits->test(std::string("https://x.example/42")).value());
  EXPECT_FALSE(digits->test(std::string("https://x.example/4a")).value());
  init.pathname = "/(0123456789012)";
  EXPECT_TRUE(make_url_pattern(init).ok());
  // Read differently by std::regex than by the standard's regexp mode: refused, never matched otherwise.
  for (const char* pathname :
       {"/(\\m)", "/([[a-z]--a])", "/([\\w&&[a-c]])", "/([a[b]])", "/(a{99999999999999999999})"}) {
    init.pathname = pathname;
    EXPECT_FALSE(make_url_pattern(init).ok()) << pathname;
  }
}

}  // namespace
}  // namespace lintavel
