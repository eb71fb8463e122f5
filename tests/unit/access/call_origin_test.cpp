/*
 * Tests how a page URL is classified as a local or remote call origin, with and without an extra
 * registered name, and that a call origin keeps the page URL only for remote pages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/access/call_origin.hpp"

namespace lintavel {
namespace {

WebUrl url(std::string_view text) {
  auto parsed = parse_web_url(text);
  if (!parsed) throw std::runtime_error("test URL does not parse: " + std::string(text));
  return std::move(parsed).value();
}

TEST(ClassifyCallOrigin, LocalOnlyForTheShellsOwnHost) {
  // Registering "extra" makes http and https pages on extra.localhost local too. Other schemes do
  // not become local, nor does a host that merely ends with that name.
  const std::vector<std::string> registered = {"extra"};
  struct Case {
    std::string_view page_url;
    OriginClass expected;
    OriginClass with_extra_scheme;
  };
  constexpr auto L = OriginClass::local;
  constexpr auto R = OriginClass::remote;
  // Local needs the http or https scheme and the host exactly kesta.localhost, on any port. A
  // trailing dot, a subdomain, a longer host, a kesta: scheme or a loopback address is remote.
  const Case cases[] = {
      {"http://kesta.localhost/index.html", L, L},
      {"http://kesta.localhost", L, L},
      {"https://kesta.localhost:8443/a/b?c=d#e", L, L},
      {"http://KESTA.localhost/", L, L},  // hosts are lower-cased by the parser
      {"ws://kesta.localhost/", R, R},
      {"kesta://localhost/index.html", R, R},
      {"http://kesta.localhost.evil.example/", R, R},
      {"http://sub.kesta.localhost/", R, R},
      {"http://kesta.localhost./", R, R},
      {"http://localhost/", R, R},
      {"http://127.0.0.1/", R, R},
      {"http://[::1]/", R, R},
      {"https://app.lintavel.ir/", R, R},
      {"http://extra.localhost/", R, L},
      {"https://extra.localhost:1/x", R, L},
      {"http://xextra.localhost/", R, R},
      {"ftp://extra.localhost/", R, R},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_url);
    EXPECT_EQ(classify_call_origin(url(c.page_url)), c.expected);
    EXPECT_EQ(classify_call_origin(url(c.page_url), registered), c.with_extra_scheme);
  }
}

TEST(CallOrigin, KeepsTheUrlOfRemotePagesOnly) {
  const WebUrl page = url("https://app.lintavel.ir/x");
  const CallOrigin remote = CallOrigin::of(OriginClass::remote, page);
  // A local origin returns null here even though it was given a page.
  ASSERT_NE(remote.remote_url(), nullptr);
  EXPECT_EQ(*remote.remote_url(), page);
  EXPECT_FALSE(remote.is_local());
  const CallOrigin local = CallOrigin::of(OriginClass::local, url("http://kesta.localhost/"));
  EXPECT_TRUE(local.is_local());
  EXPECT_EQ(local.remote_url(), nullptr);
}

}  // namespace
}  // namespace lintavel
