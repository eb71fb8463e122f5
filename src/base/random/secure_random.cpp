/*
 * Fills the caller's buffer from the kernel's getrandom call, looping because a single call may
 * return fewer bytes than asked or be interrupted.
 */
#include "base/random/secure_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lintavel {

Status fill_secure_random(std::span<std::byte> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      // An interrupting signal is retried, not reported.
      if (errno == EINTR) {
        continue;
      }
      return make_error(std::string("secure random source failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return ok_status();
}

}  // namespace lintavel
