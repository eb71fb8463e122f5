#include "shell/commands/update_link.hpp"

namespace lintavel {

bool is_trusted_update_url(std::string_view url) noexcept {
  for (const auto prefix : trusted_update_prefixes) {
    if (url.size() >= prefix.size() && url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace lintavel
