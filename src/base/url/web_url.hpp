// WHATWG URL records: parsing, serialisation and the building blocks URL Pattern canonicalises with.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lintavel {

// What a URL's host is; `none` is the standard's null host (no authority at all).
enum class HostKind : std::uint8_t { none, empty, domain, ipv4, ipv6, opaque };

// The basic URL parser's states, named as the URL Standard names them.
enum class UrlParserState : std::uint8_t {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// The percent-encode sets of the URL Standard.
enum class PercentEncodeSet : std::uint8_t {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  application_x_www_form_urlencoded,
};

// A URL record. Components are stored in their serialised forms (the path as its serialisation), so a
// copy is a handful of string copies and nothing is re-serialised on read.
class WebUrl {
 public:
  // A new URL record: empty scheme and credentials, null host and port, an empty path list.
  WebUrl() = default;

  // --- The record's components.
  // The scheme, ASCII lower case, without ":".
  [[nodiscard]] const std::string& scheme() const noexcept { return scheme_; }
  // The username, percent-encoded.
  [[nodiscard]] const std::string& username() const noexcept { return username_; }
  // The password, percent-encoded.
  [[nodiscard]] const std::string& password() const noexcept { return password_; }
  // What kind of host this URL has (`none` for a null host).
  [[nodiscard]] HostKind host_kind() const noexcept { return host_kind_; }
  // True when the host is not null.
  [[nodiscard]] bool has_host() const noexcept { return host_kind_ != HostKind::none; }
  // The serialised host ("[...]" around an IPv6 address); empty for a null or empty host.
  [[nodiscard]] const std::string& host_text() const noexcept { return host_; }
  // The port; absent when null (a scheme's default port is never stored).
  [[nodiscard]] std::optional<std::uint16_t> port_number() const noexcept { return port_; }
  // True when the path is opaque (a single string rather than a list of segments).
  [[nodiscard]] bool has_opaque_path() const noexcept { return opaque_path_; }
  // The path's segments (a list path); for an opaque path, one element holding it.
  [[nodiscard]] std::vector<std::string> path_segments() const;
  // The query without "?", absent when null.
  [[nodiscard]] const std::optional<std::string>& query() const noexcept { return query_; }
  // The fragment without "#", absent when null.
  [[nodiscard]] const std::optional<std::string>& fragment() const noexcept { return fragment_; }
  // True when the scheme is one of the special schemes.
  [[nodiscard]] bool is_special() const noexcept;
  // True when username or password is non-empty.
  [[nodiscard]] bool has_credentials() const noexcept { return !username_.empty() || !password_.empty(); }

  // --- Serialisation and the URL API's getters.
  // The URL serializer's output.
  [[nodiscard]] std::string href() const;
  // The serialised origin: "scheme://host[:port]" for a tuple origin, "null" for an opaque one.
  [[nodiscard]] std::string origin() const;
  // The scheme followed by ":".
  [[nodiscard]] std::string protocol() const { return scheme_ + ':'; }
  // The serialised host with ":port" when the port is not null; empty for a null host.
  [[nodiscard]] std::string host() const;
  // The serialised host; empty for a null host.
  [[nodiscard]] const std::string& hostname() const noexcept { return host_; }
  // The port as decimal text; empty when null.
  [[nodiscard]] std::string port() const;
  // The URL path serializer's output.
  [[nodiscard]] const std::string& pathname() const noexcept { return path_; }
  // "?" and the query; empty when the query is null or empty.
  [[nodiscard]] std::string search() const;
  // "#" and the fragment; empty when the fragment is null or empty.
  [[nodiscard]] std::string hash() const;

  // --- Setters that take values as the URL Standard's algorithms hand them over.
  // The standard's "set the username": percent-encodes with the userinfo set.
  void set_username(std::string_view value);
  // The standard's "set the password": percent-encodes with the userinfo set.
  void set_password(std::string_view value);
  // Sets the scheme verbatim (as URL Pattern's dummy URLs do); the caller passes a valid lower-case scheme.
  void set_scheme_verbatim(std::string_view scheme);
  // Makes the path an opaque path holding `path` verbatim.
  void set_opaque_path_verbatim(std::string_view path);
  // Sets the query verbatim (already encoded); nullopt makes it null.
  void set_query_verbatim(std::optional<std::string_view> query);
  // Sets the fragment verbatim (already encoded); nullopt makes it null.
  void set_fragment_verbatim(std::optional<std::string_view> fragment);

  friend bool operator==(const WebUrl&, const WebUrl&) = default;

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::string host_;
  std::string path_;  // the serialised path: "/a/b" for a list path, the text itself for an opaque one
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::optional<std::uint16_t> port_;
  HostKind host_kind_ = HostKind::none;
  bool opaque_path_ = false;
};

// The API URL parser: parses `input` (UTF-8; invalid sequences count as U+FFFD) against an optional base.
// Fails with "Invalid URL" (the URL API's failure text).
[[nodiscard]] Result<WebUrl> parse_web_url(std::string_view input, const WebUrl* base = nullptr);

// The basic URL parser writing into `url`, optionally with a state override (as the URL setters and URL
// Pattern's canonicalisers run it). Without an override, `url` should be a new record; with one, `url`
// may be changed even when the parse fails. An override that simply ends the parse counts as success.
[[nodiscard]] Status basic_url_parse(std::string_view input, WebUrl& url, const WebUrl* base = nullptr,
                                     std::optional<UrlParserState> state_override = std::nullopt);

// True for "ftp", "file", "http", "https", "ws" and "wss".
[[nodiscard]] bool is_special_scheme(std::string_view scheme) noexcept;

// The default port of a special scheme; nullopt for "file" and for every other scheme.
[[nodiscard]] std::optional<std::uint16_t> default_port_for_scheme(std::string_view scheme) noexcept;

// Appends the UTF-8 `input` to `out`, percent-encoding every byte of a code point in `set`.
void percent_encode_append(std::string& out, std::string_view input, PercentEncodeSet set);

// `input` percent-encoded with `set`.
[[nodiscard]] std::string percent_encode(std::string_view input, PercentEncodeSet set);

// Percent-decodes `input` byte-wise ("%" followed by two hex digits becomes that byte).
[[nodiscard]] std::string percent_decode(std::string_view input);

// The IPv6 serializer: lower-case hex pieces, the first longest run of two or more zero pieces as "::"
// (without the surrounding brackets).
[[nodiscard]] std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

// The IPv4 serializer: four dotted decimal numbers.
[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);

// The host parser: returns the serialised host and its kind ("[...]" around IPv6). `is_opaque` is true for
// the hosts of non-special URLs.
struct ParsedHost {
  HostKind kind = HostKind::none;
  std::string text;
};
[[nodiscard]] Result<ParsedHost> parse_host(std::string_view input, bool is_opaque);

// The URL Standard's domain to ASCII (UTS #46 with its options); `be_strict` sets VerifyDnsLength and
// UseSTD3ASCIIRules.
[[nodiscard]] Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace lintavel
