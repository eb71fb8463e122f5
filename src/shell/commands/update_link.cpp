#include "shell/commands/update_link.hpp"

namespace lintavel {

bool is_trusted_update_url(std::string_view url) noexcept {
  for (const auto prefix : trusted_update_prefixes) {
    if (url.size() >= prefix.size() && url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

Status open_desktop_update_url(const ShellHandle& handle, std::string_view url) {
  if (!is_trusted_update_url(url)) return make_error("desktop_update_url_is_not_trusted");
  // The address goes over whole, as one argument and without a shell, so nothing after the
  // prefix can act as anything but part of the address.
  return open_web_address(handle, url);
}

}  // namespace lintavel
