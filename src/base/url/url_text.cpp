/*
 * Replaces ill-formed UTF-8 with U+FFFD, one per maximal subpart, and offers ASCII tests and an
 * ASCII case-insensitive comparison. sequence_length checks one sequence. to_scalar_values uses it
 * twice: once to learn whether repair is needed, then to build the repaired copy.
 */
#include "base/url/url_text.hpp"

#include <cstddef>
#include <cstdint>

namespace lintavel::url_text {
namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 with `bad` set to the length of the maximal
// ill-formed subpart (the unit that becomes one U+FFFD).
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad) noexcept {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t needed = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  // Other lead bytes, namely continuation bytes, 0xC0, 0xC1 and 0xF5 and above, give 0 with bad =
  // 1.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    needed = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    needed = 2;
    // The narrowed second-byte bounds exclude overlong forms, surrogates and values above
    // U+10FFFF.
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    needed = 3;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if (b < lower || b > upper) return 0;
    lower = 0x80;
    upper = 0xBF;
    // bad counts the lead byte plus the continuation bytes accepted so far. For E2 82 41, 0x82
    // passes (bad = 2) and 0x41 fails, so E2 82 becomes one U+FFFD and 'A' is read next.
    bad = k + 1;
  }
  return needed + 1;
}

}  // namespace

std::string_view to_scalar_values(std::string_view input, std::string& storage) {
  std::size_t i = 0;
  std::size_t bad = 0;
  while (i < input.size() && static_cast<unsigned char>(input[i]) < 0x80) ++i;
  while (i < input.size()) {
    const std::size_t n = sequence_length(input, i, bad);
    if (n == 0) break;
    i += n;
  }
  // When nothing is ill-formed, the input view is returned and storage is left untouched.
  if (i == input.size()) return input;
  storage.assign(input.substr(0, i));
  while (i < input.size()) {
    const std::size_t n = sequence_length(input, i, bad);
    if (n == 0) {
      storage += "\xEF\xBF\xBD";
      // The whole maximal subpart is replaced by one U+FFFD before scanning resumes after it.
      i += bad;
    } else {
      storage.append(input.substr(i, n));
      i += n;
    }
  }
  return storage;
}

bool is_ascii(std::string_view input) noexcept {
  for (const char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_ascii_lower(a[i]) != to_ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace lintavel::url_text
