/*
 * Checks and repairs UTF-8. sequence_length measures the valid sequence at a position or the
 * ill-formed subpart to skip, and both is_valid_utf8 and utf8_lossy walk the text with it.
 * utf8_lossy and replace_nul_characters write the same replacement bytes.
 */
#include "base/utf8/utf8_lossy.hpp"

#include <cstdint>

namespace lintavel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence that starts at `at`, or, when there is none, minus the length
// of the maximal ill-formed subpart (at least 1) to be replaced.
int sequence_length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
  // Only the second byte gets a tighter range: at least A0 after E0 and 90 after F0 (no
  // overlongs), at most 9F after ED (no surrogates) and 8F after F4. Later bytes use 80 to BF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    // Returning -i covers the lead plus i-1 accepted bytes. "E2 82 41" gives -2, one replacement,
    // then 'A' is read again. "ED A0 80" gives -1, and the two bytes after it are then replaced
    // separately, so three replacements in all.
    if (at + i >= bytes.size()) return -i;
    const std::uint8_t next = byte(at + i);
    if (next < low || next > high) return -i;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

}  // namespace

// Empty text is valid; any ill-formed subpart makes it invalid.
bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const int length = sequence_length(bytes, at);
    if (length < 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const int length = sequence_length(bytes, at);
    if (length > 0) {
      out.append(bytes.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else {
      out.append(kReplacement);
      at += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

// Only NUL bytes change; every other byte, including invalid UTF-8, is copied unchanged.
std::string replace_nul_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      out += kReplacement;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace lintavel
