/*
 * Tests that an update link is trusted only when it begins with one of trusted_update_prefixes,
 * compared case-sensitively. Other case, no trailing slash, plain http, a leading space and
 * lookalike hosts are rejected, while any text after a matching prefix, including queries and
 * encoded path segments, is accepted.
 */
#include "shell/commands/update_link.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lintavel {
namespace {

TEST(TrustedUpdateUrl, OnlyExactPrefixesAreTrusted) {
  struct Case {
    std::string_view url;
    bool trusted;
  };
  const Case cases[] = {
      {"https://lintavel.ir/", true},
      {"https://www.lintavel.ir/", true},
      {"https://download.lintavel.ir/", true},
      {"https://download.lintavel.ir/Lintavel_0.18.0_x64-setup.exe", true},
      {"https://lintavel.ir/dl?a=1&b=\"2\" <x> ^ 'y'", true},
      {"https://www.lintavel.ir/..%2F..%2Fevil", true},
      {"", false},
      {"https://", false},
      {"https://lintavel.ir", false},
      {"https://lintavel.ir.evil.com/", false},
      {"https://lintavel.ir@evil.com/", false},
      {"HTTPS://lintavel.ir/", false},
      {"https://LINTAVEL.ir/", false},
      {"http://lintavel.ir/", false},
      {" https://lintavel.ir/", false},
      {"https://evil.com/https://lintavel.ir/", false},
      {"https://evil.com/?u=https://download.lintavel.ir/", false},
      {"https:/lintavel.ir/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_trusted_update_url(c.url), c.trusted) << c.url;
}

TEST(TrustedUpdateUrl, PrefixesGrowAndEndInSlash) {
  for (std::size_t i = 0; i < trusted_update_prefixes.size(); ++i) {
    // A closing slash ends the host name, so a prefix cannot be extended into a longer host or
    // user part.
    EXPECT_EQ(trusted_update_prefixes[i].back(), '/');
    EXPECT_EQ(trusted_update_prefixes[i].substr(0, 8), "https://");
    if (i > 0) {
      // Each prefix must be strictly longer than the one before it.
      EXPECT_GT(trusted_update_prefixes[i].size(), trusted_update_prefixes[i - 1].size());
    }
  }
}

}  // namespace
}  // namespace lintavel
