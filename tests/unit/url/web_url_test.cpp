// URL record behaviour beyond the shared conformance data: state overrides, setters, encoders, origins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/url/web_url.hpp"

namespace lintavel {
namespace {

WebUrl parsed(std::string_view text) {
  auto url = parse_web_url(text);
  EXPECT_TRUE(url.ok()) << text;
  return url.ok() ? std::move(url).value() : WebUrl();
}

struct OverrideCase {
  const char* start;  // the URL the override runs on; empty for a new record
  const char* input;
  UrlParserState state;
  bool ok;
  const char* href;  // the URL afterwards
};

TEST(WebUrl, StateOverridesChangeOnlyTheirComponent) {
  using S = UrlParserState;
  const OverrideCase cases[] = {
      {"http://example.com/p", "https:", S::scheme_start, true, "https://example.com/p"},
      {"http://example.com:443/p", "https:", S::scheme_start, true, "https://example.com/p"},
      {"http://example.com/p", "foo:", S::scheme_start, true,
       "http://example.com/p"},  // special stays special
      {"foo://example.com/p", "http:", S::scheme_start, true, "foo://example.com/p"},
      {"http://u@example.com/p", "file:", S::scheme_start, true, "http://u@example.com/p"},
      {"http://example.com/p", "1http:", S::scheme_start, false, "http://example.com/p"},
      {"http://example.com/p", "EXAMPLE.org", S::hostname, true, "http://example.org/p"},
      {"http://example.com/p", "example.org:8080", S::hostname, false, "http://example.com/p"},
      {"http://example.com/p", "example.org/x", S::hostname, true, "http://example.org/p"},
      {"http://example.com/p", "", S::hostname, false, "http://example.com/p"},
      {"http://example.com/p", "example.org:8080", S::host, true, "http://example.org:8080/p"},
      {"http://u@example.com/p", "", S::host, false, "http://u@example.com/p"},
      {"file://server/p", "localhost", S::hostname, true, "file:///p"},
      {"http://example.com/p", "8080stuff", S::port, true, "http://example.com:8080/p"},
      {"http://example.com:8080/p", "80", S::port, true, "http://example.com/p"},
      {"http://example.com/p", "65536", S::port, false, "http://example.com/p"},
      {"http://example.com/p", "x", S::port, false, "http://example.com/p"},
      {"http://example.com/p", "x#y z", S::query, true, "http://example.com/p?x%23y%20z"},
      {"http://example.com/p", "x #y", S::fragment, true, "http://example.com/p#x%20#y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " <- " + c.input);
    WebUrl url = parsed(c.start);
    if (c.state == S::query) url.set_query_verbatim("");
    if (c.state == S::fragment) url.set_fragment_verbatim("");
    EXPECT_EQ(basic_url_parse(c.input, url, nullptr, c.state).ok(), c.ok);
    EXPECT_EQ(url.href(), c.href);
  }
}

// The dummy-URL canonicalisations as URL Pattern runs them on a new record.
TEST(WebUrl, CanonicalisesComponentsOnANewRecord) {
  WebUrl protocol;
  ASSERT_TRUE(basic_url_parse("HTTPS://dummy.test", protocol).ok());
  EXPECT_EQ(protocol.scheme(), "https");

  WebUrl hostname;
  ASSERT_TRUE(basic_url_parse("Ex%41mple.com", hostname, nullptr, UrlParserState::hostname).ok());
  EXPECT_EQ(hostname.hostname(), "Ex%41mple.com");  // no scheme: an opaque host keeps case and escapes
  EXPECT_EQ(hostname.host_kind(), HostKind::opaque);

  WebUrl port;
  port.set_scheme_verbatim("https");
  ASSERT_TRUE(basic_url_parse("443", port, nullptr, UrlParserState::port).ok());
  EXPECT_EQ(port.port(), "");

  WebUrl path;
  ASSERT_TRUE(basic_url_parse("/-a/../b c", path, nullptr, UrlParserState::path_start).ok());
  EXPECT_EQ(path.pathname(), "/b%20c");

  WebUrl special_path;
  special_path.set_scheme_verbatim("http");
  ASSERT_TRUE(basic_url_parse("a\\.\\b/../c?d#e", special_path, nullptr, UrlParserState::path_start).ok());
  EXPECT_EQ(special_path.pathname(), "/a/c%3Fd%23e");

  WebUrl opaque;
  opaque.set_opaque_path_verbatim("");
  ASSERT_TRUE(basic_url_parse("a b\x01/c", opaque, nullptr, UrlParserState::opaque_path).ok());
  EXPECT_EQ(opaque.pathname(), "a b%01/c");
  EXPECT_TRUE(opaque.has_opaque_path());
}

TEST(WebUrl, CredentialSettersUseTheUserinfoSet) {
  WebUrl url = parsed("http://example.com/");
  url.set_username("a b:c@d");
  url.set_password("p/w;é");
  EXPECT_EQ(url.username(), "a%20b%3Ac%40d");
  EXPECT_EQ(url.password(), "p%2Fw%3B%C3%A9");
  EXPECT_EQ(url.href(), "http://a%20b%3Ac%40d:p%2Fw%3B%C3%A9@example.com/");
}

TEST(WebUrl, IllFormedUtf8CountsAsReplacementCharacters) {
  EXPECT_EQ(parsed("http://example.com/\xFF").pathname(), "/%EF%BF%BD");
  // A truncated sequence and a surrogate encoded in UTF-8 each become one U+FFFD per maximal subpart.
  EXPECT_EQ(parsed("http://example.com/?\xE2\x82").search(), "?%EF%BF%BD");
  EXPECT_EQ(parsed("http://example.com/#\xED\xA0\x80").hash(), "#%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(parse_web_url("http://ex\xC3" "ample.com/").ok());
}

TEST(WebUrl, PathSegmentsAndOrigins) {
  EXPECT_EQ(parsed("http://h/a/b/").path_segments(), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(parsed("http://h").path_segments(), (std::vector<std::string>{""}));
  EXPECT_EQ(parsed("foo://h").path_segments(), (std::vector<std::string>{}));
  EXPECT_EQ(parsed("mailto:a@b").path_segments(), (std::vector<std::string>{"a@b"}));

  EXPECT_EQ(parsed("http://kesta.localhost/index.html").origin(), "http://kesta.localhost");
  EXPECT_EQ(parsed("https://h:8443/x").origin(), "https://h:8443");
  EXPECT_EQ(parsed("blob:https://h:1/uuid").origin(), "https://h:1");
  EXPECT_EQ(parsed("blob:ftp://h/uuid").origin(), "null");
  EXPECT_EQ(parsed("file:///etc").origin(), "null");
  EXPECT_EQ(parsed("ipc://localhost/cmd").origin(), "null");
}

TEST(WebUrl, HostKinds) {
  EXPECT_EQ(parsed("http://0x7f.1/").host_kind(), HostKind::ipv4);
  EXPECT_EQ(parsed("http://0x7f.1/").hostname(), "127.0.0.1");
  EXPECT_EQ(parsed("http://[::ffff:1.2.3.4]/").hostname(), "[::ffff:102:304]");
  EXPECT_EQ(parsed("http://[::1]/").host_kind(), HostKind::ipv6);
  EXPECT_EQ(parsed("foo://h/").host_kind(), HostKind::opaque);
  EXPECT_EQ(parsed("file:///x").host_kind(), HostKind::empty);
  EXPECT_EQ(parsed("foo:/x").host_kind(), HostKind::none);
  EXPECT_EQ(parsed("http://bücher.example/").hostname(), "xn--bcher-kva.example");
}

TEST(WebUrl, Ipv6Serialisation) {
  using A = std::array<std::uint16_t, 8>;
  EXPECT_EQ(serialize_ipv6(A{}), "::");
  EXPECT_EQ(serialize_ipv6(A{0, 0, 0, 0, 0, 0, 0, 1}), "::1");
  EXPECT_EQ(serialize_ipv6(A{1, 0, 0, 0, 0, 0, 0, 0}), "1::");
  // The first of two equally long zero runs is compressed; a single zero piece never is.
  EXPECT_EQ(serialize_ipv6(A{1, 0, 0, 2, 0, 0, 3, 4}), "1::2:0:0:3:4");
  EXPECT_EQ(serialize_ipv6(A{1, 0, 2, 0, 0, 0, 3, 0xABCD}), "1:0:2::3:abcd");
  EXPECT_EQ(serialize_ipv6(A{1, 2, 3, 4, 5, 6, 0, 8}), "1:2:3:4:5:6:0:8");
}

TEST(WebUrl, PercentEncodeSetsDifferWhereTheyShould) {
  struct Row {
    PercentEncodeSet set;
    const char* expected;
  };
  // Input covers the code points on which the sets differ.
  constexpr std::string_view input = " \"#'<>?`{}/:;=@[\\]^|$%&+,!()~*\x7F\xC3\xA9";
  const Row rows[] = {
      {PercentEncodeSet::c0_control, " \"#'<>?`{}/:;=@[\\]^|$%&+,!()~*%7F%C3%A9"},
      {PercentEncodeSet::fragment, "%20%22#'%3C%3E?%60{}/:;=@[\\]^|$%&+,!()~*%7F%C3%A9"},
      {PercentEncodeSet::query, "%20%22%23'%3C%3E?`{}/:;=@[\\]^|$%&+,!()~*%7F%C3%A9"},
      {PercentEncodeSet::special_query, "%20%22%23%27%3C%3E?`{}/:;=@[\\]^|$%&+,!()~*%7F%C3%A9"},
      {PercentEncodeSet::path, "%20%22%23'%3C%3E%3F%60%7B%7D/:;=@[\\]%5E|$%&+,!()~*%7F%C3%A9"},
      {PercentEncodeSet::userinfo,
       "%20%22%23'%3C%3E%3F%60%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%5E%7C$%&+,!()~*%7F%C3%A9"},
      {PercentEncodeSet::component,
       "%20%22%23'%3C%3E%3F%60%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%5E%7C%24%25%26%2B%2C!()~*%7F%C3%A9"},
      {PercentEncodeSet::application_x_www_form_urlencoded,
       "%20%22%23%27%3C%3E%3F%60%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%5E%7C%24%25%26%2B%2C%21%28%29%7E*%7F%C3%A9"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(percent_encode(input, row.set), row.expected) << static_cast<int>(row.set);
  }
  EXPECT_EQ(percent_decode("%41%4a%zz%4%"), "AJ%zz%4%");
}

TEST(WebUrl, StrictDomainToAscii) {
  EXPECT_EQ(domain_to_ascii("A_B.example").value(), "a_b.example");
  EXPECT_FALSE(domain_to_ascii("a_b.example", true).ok());
  EXPECT_FALSE(domain_to_ascii("a..example", true).ok());
  EXPECT_EQ(domain_to_ascii("Bücher.example", true).value(), "xn--bcher-kva.example");
}

}  // namespace
}  // namespace lintavel
