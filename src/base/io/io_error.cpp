/*
 * Builds IoError values for failed system calls and for invalid UTF-8, and renders them as text:
 * an error with a nonzero system code shows the system's message and code, any other shows its
 * stored description.
 */
#include "base/io/io_error.hpp"

#include <cerrno>
#include <system_error>

namespace lintavel {

IoError io_error_from_os(int os_code) {
  return IoError{os_code == ENOENT ? IoErrorKind::not_found : IoErrorKind::other, os_code, {}};
}

IoError invalid_utf8_io_error() {
  return IoError{IoErrorKind::invalid_data, 0, "stream did not contain valid UTF-8"};
}

std::string io_error_text(const IoError& error) {
  if (error.os_code == 0) return error.description;
  return std::generic_category().message(error.os_code) + " (os error " + std::to_string(error.os_code) + ")";
}

}  // namespace lintavel
