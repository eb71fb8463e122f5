// Character classes and UTF-8 helpers shared by the URL parser's modules (internal to src/base/url).
#pragma once

#include <string>
#include <string_view>

namespace lintavel::url_text {

[[nodiscard]] constexpr bool is_ascii_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool is_ascii_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_ascii_alphanumeric(char c) noexcept {
  return is_ascii_digit(c) || is_ascii_alpha(c);
}
[[nodiscard]] constexpr bool is_ascii_hex_digit(char c) noexcept {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
[[nodiscard]] constexpr char to_ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] constexpr int hex_value(char c) noexcept {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The view itself when `input` is well-formed UTF-8; otherwise `storage` filled with the input where each
// ill-formed subsequence became U+FFFD (the Encoding Standard's UTF-8 decode), and a view of it.
[[nodiscard]] std::string_view to_scalar_values(std::string_view input, std::string& storage);

// True when every byte is below 0x80.
[[nodiscard]] bool is_ascii(std::string_view input) noexcept;

// True when the two ASCII texts are equal ignoring ASCII case.
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept;

}  // namespace lintavel::url_text
