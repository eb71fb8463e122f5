#include "base/semver/semver.hpp"

#include <gtest/gtest.h>

namespace lintavel {
namespace {

TEST(SemverTest, ParsesTheGrammarAndFormatsBackUnchanged) {
  struct Case {
    const char* text;
    SemVer expected;
  };
  const Case cases[] = {
      {"0.17.3", {0, 17, 3, {}, {}}},
      {"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
      {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
      {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
      {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
      {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, {}, {"21AF26D3----117B344092BD"}}},
      {"1.0.0+001", {1, 0, 0, {}, {"001"}}},  // leading zeros are allowed in build metadata
      {"1.0.0-0a", {1, 0, 0, {"0a"}, {}}},    // alphanumeric, so not a numeric identifier
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_version(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, c.expected);
    EXPECT_EQ(format_version(*parsed), c.text);
  }
}

TEST(SemverTest, RefusesWhatTheGrammarDoesNot) {
  const char* const refused[] = {
      "",         "1",          "1.2",      "1.2.3.4",    "01.2.3",    "1.02.3",
      "1.2.03",   "v1.2.3",     " 1.2.3",   "1.2.3 ",     "1.2.3-",    "1.2.3+",
      "1.2.3-01", "1.2.3-a..b", "1.2.3-a.", "1.2.3+a..b", "1.2.3-a_b", "1.2.3+é",
      "-1.2.3",   "1.-2.3",     "1..3",     "1.2.",       ".2.3",      "18446744073709551616.0.0",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_version(text).ok());
  }
}

}  // namespace
}  // namespace lintavel
