/*
 * Canonicalises URL Pattern components by running each value through the basic URL parser, mostly
 * on a throwaway WebUrl with a state override. The result is the component as the record holds it
 * after the parse. Empty values skip the parser and come back empty. A failed parse turns into an
 * error that names the component and quotes the value. IPv6 hostnames are checked and lower-cased
 * by hand instead.
 */
#include "base/urlpattern/canonicalize.hpp"

#include "base/url/web_url.hpp"

namespace lintavel::urlpattern {

namespace {

// For example, invalid("port", "x") gives: invalid URL pattern: bad port "x".
[[nodiscard]] Error invalid(std::string_view component, std::string_view value) {
  return make_error("invalid URL pattern: bad " + std::string(component) + " \"" + std::string(value) + "\"");
}

// Components are canonicalised as parts of a special URL: "\" separates path segments and "'" in a query
// is percent-encoded, as in the URLs they are matched against.
[[nodiscard]] WebUrl dummy_url() {
  WebUrl url;
  // The scheme has to be in place before an override parse, since the parser reads it from the
  // record it writes into.
  url.set_scheme_verbatim("https");
  return url;
}

[[nodiscard]] bool is_ascii_hex_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) {
    return std::string();
  }
  // Parsed as a whole URL: the scheme setter's state override refuses what a pattern may name.
  WebUrl url;
  // The scheme comes back lower case, so "HTTPS" canonicalises to "https".
  if (!basic_url_parse(std::string(value) + "://dummy.test", url)) {
    return invalid("protocol", value);
  }
  return url.scheme();
}

Result<std::string> canonicalize_username(std::string_view value) {
  if (value.empty()) {
    return std::string();
  }
  WebUrl url;
  // No parse is run here, so any text succeeds; only userinfo percent-encoding applies.
  url.set_username(value);
  return url.username();
}

Result<std::string> canonicalize_password(std::string_view value) {
  if (value.empty()) {
    return std::string();
  }
  WebUrl url;
  url.set_password(value);
  return url.password();
}

Result<std::string> canonicalize_hostname(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) {
    return std::string();
  }
  WebUrl url;
  // An absent or empty protocol falls back to "https", so the host goes through special-host
  // parsing. A non-special protocol gets the non-special host rules instead.
  url.set_scheme_verbatim(protocol && !protocol->empty() ? *protocol : std::string_view("https"));
  if (!basic_url_parse(value, url, nullptr, UrlParserState::hostname)) {
    return invalid("hostname", value);
  }
  return url.hostname();
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  // Only the characters are checked, not the address's shape. "[::ABCD]" becomes "[::abcd]", and a
  // "g" or a "." fails.
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_ascii_hex_digit(byte) && c != '[' && c != ']' && c != ':') {
      return invalid("hostname", value);
    }
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) {
    return std::string();
  }
  WebUrl url;
  // The record's scheme decides the default port, which is never stored. With "https", "443"
  // becomes ""; without a protocol the scheme stays empty.
  if (protocol) {
    url.set_scheme_verbatim(*protocol);
  }
  if (!basic_url_parse(value, url, nullptr, UrlParserState::port)) {
    return invalid("port", value);
  }
  return url.port();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) {
    return std::string();
  }
  // A relative pattern path is parsed behind "/-" so the parser keeps its first segment as written.
  const bool leading_slash = value.front() == '/';
  // Worked example: "foo/bar" is parsed as "/-foo/bar", which yields the path "/-foo/bar". Erasing
  // the first two bytes then gives "foo/bar".
  const std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
  WebUrl url = dummy_url();
  if (!basic_url_parse(modified, url, nullptr, UrlParserState::path_start)) {
    return invalid("pathname", value);
  }
  std::string result = url.pathname();
  if (!leading_slash) {
    // This relies on the parser keeping "-" as the first segment, so the stored path still begins
    // with "/-".
    result.erase(0, 2);
  }
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) {
    return std::string();
  }
  WebUrl url;
  // The record is made opaque first, so the opaque-path state appends to an opaque path starting
  // from empty.
  url.set_opaque_path_verbatim("");
  if (!basic_url_parse(value, url, nullptr, UrlParserState::opaque_path)) {
    return invalid("pathname", value);
  }
  return url.pathname();
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) {
    return std::string();
  }
  WebUrl url = dummy_url();
  // A non-null empty query gives the query state a string to append to. The https scheme makes "'"
  // encode as it would in a special URL.
  url.set_query_verbatim("");
  if (!basic_url_parse(value, url, nullptr, UrlParserState::query)) {
    return invalid("search", value);
  }
  return url.query().value_or("");
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) {
    return std::string();
  }
  WebUrl url;
  // A non-null empty fragment must exist before the fragment state can append to it.
  url.set_fragment_verbatim("");
  if (!basic_url_parse(value, url, nullptr, UrlParserState::fragment)) {
    return invalid("hash", value);
  }
  return url.fragment().value_or("");
}

}  // namespace lintavel::urlpattern
