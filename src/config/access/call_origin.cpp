#include "config/access/call_origin.hpp"

namespace lintavel {
namespace {

constexpr std::string_view kLocalhostSuffix = ".localhost";

bool is_http_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https";
}

}  // namespace

OriginClass classify_call_origin(const WebUrl& page_url, std::span<const std::string> page_schemes) {
  // An IP-address host has no domain and is never one of the shell's pages.
  if (!is_http_scheme(page_url.scheme()) || page_url.host_kind() != HostKind::domain)
    return OriginClass::remote;
  std::string_view host = page_url.host_text();
  // The shell serves its pages from files, not from a front-end address, so their base origin is the
  // local host itself: one test covers both the local host and the pages' base.
  if (host == kLocalPageHost) return OriginClass::local;
  if (host.ends_with(kLocalhostSuffix)) {
    std::string_view name = host.substr(0, host.size() - kLocalhostSuffix.size());
    for (const std::string& scheme : page_schemes) {
      if (name == scheme) return OriginClass::local;
    }
  }
  return OriginClass::remote;
}

}  // namespace lintavel
