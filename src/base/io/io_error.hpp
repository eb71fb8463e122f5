// File-system failures as values: their kind, the operating system's code and their display text.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace lintavel {

// Callers tell a missing file apart from every other failure; bad content has no system code.
enum class IoErrorKind { not_found, invalid_data, other };

struct IoError {
  IoErrorKind kind = IoErrorKind::other;
  int os_code = 0;          // errno value; 0 when the failure has no system code
  std::string description;  // fixed text for failures without a system code
};

// The failure of an operating-system call with the given errno value.
[[nodiscard]] IoError io_error_from_os(int os_code);

// Content that is not UTF-8 where text was required.
[[nodiscard]] IoError invalid_utf8_io_error();

// "<system message> (os error N)", or the fixed description when there is no system code.
[[nodiscard]] std::string io_error_text(const IoError& error);

template <typename T>
class [[nodiscard]] IoResult {
 public:
  IoResult(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  IoResult(IoError error)
      : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  [[nodiscard]] T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  [[nodiscard]] T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  [[nodiscard]] const IoError& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, IoError> state_;
};

// Success of an operation that gives no value.
struct IoDone {};
using IoStatus = IoResult<IoDone>;

}  // namespace lintavel
