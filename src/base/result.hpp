// A value or the system's error text: how every fallible step reports.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace lintavel {

// The failure side of a Result: one human-readable text.
struct Error {
  std::string text;
};

[[nodiscard]] inline Error make_error(std::string text) { return Error{std::move(text)}; }

// Holds exactly one of a T or an Error in a variant; the implicit constructors let a function
// returning Result<T> simply return a T, or the result of make_error.
template <typename T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  // Reading the value of a failed result trips the assertion in debug builds; with assertions off,
  // std::get throws std::bad_variant_access instead.
  [[nodiscard]] T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  [[nodiscard]] const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  // On an rvalue the value is moved out, so `std::move(r).value()` leaves the result holding a
  // moved-from T.
  [[nodiscard]] T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  [[nodiscard]] const std::string& error() const {
    assert(!ok());
    return std::get<1>(state_).text;
  }
  // Moves the error out so it can be passed on as another Result's failure, as in `return
  // std::move(r).take_error();`.
  [[nodiscard]] Error take_error() && {
    assert(!ok());
    return std::get<1>(std::move(state_));
  }

 private:
  std::variant<T, Error> state_;
};

// The void case keeps an Error and a flag instead of a variant; a default-constructed one is a
// success with empty error text.
template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;

  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return ok(); }
  [[nodiscard]] const std::string& error() const {
    assert(!ok());
    return error_.text;
  }
  [[nodiscard]] Error take_error() && {
    assert(!ok());
    return std::move(error_);
  }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

[[nodiscard]] inline Status ok_status() { return {}; }

}  // namespace lintavel
