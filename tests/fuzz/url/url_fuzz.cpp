// Fuzzes the URL parser: whatever parses must serialise to a text that parses back to the same URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/url/web_url.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_round_trip(const lintavel::WebUrl& url) {
  const std::string href = url.href();
  const auto again = lintavel::parse_web_url(href);
  require(again.ok());
  require(again->href() == href);
  // Every getter runs on every parsed URL.
  (void)url.origin();
  (void)url.host();
  (void)url.port();
  (void)url.search();
  (void)url.hash();
  (void)url.path_segments();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto url = lintavel::parse_web_url(input); url.ok()) check_round_trip(*url);

  // Relative resolution against a special, a non-special and a file base.
  static const auto bases = [] {
    return std::array{lintavel::parse_web_url("https://user:pw@example.com:8080/a/b/c?q#f").value(),
                      lintavel::parse_web_url("sc://host/a/b?q").value(),
                      lintavel::parse_web_url("file:///C:/dir/file").value()};
  }();
  for (const auto& base : bases) {
    if (const auto url = lintavel::parse_web_url(input, &base); url.ok()) check_round_trip(*url);
  }

  // State overrides, as the URL Pattern canonicalisers run them, must leave a serialisable record.
  for (const auto state : {lintavel::UrlParserState::hostname, lintavel::UrlParserState::port,
                           lintavel::UrlParserState::path_start}) {
    lintavel::WebUrl url = bases[0];
    (void)lintavel::basic_url_parse(input, url, nullptr, state);
    (void)url.href();
  }
  return 0;
}
