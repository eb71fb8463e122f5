/*
 * Converts between UTF-8 and code points. decode_utf8 reads each sequence by its lead byte,
 * gathers continuation bytes, then rejects incomplete, overlong, surrogate or out-of-range values
 * with U+FFFD. append_utf8 writes one code point in 1 to 4 bytes, first replacing invalid values,
 * and encode_utf8 applies it to a whole run.
 */
#include "base/utf8/utf8.hpp"

#include <cstdint>

namespace lintavel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the top two bits 10.
[[nodiscard]] bool is_continuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80U) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 are excluded because they can only encode overlong two-byte forms, and F5 and
    // above because they would start values past U+10FFFF.
    if (lead >= 0xC2U && lead <= 0xDFU) {
      length = 2;
      value = lead & 0x1FU;
      minimum = 0x80;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
      length = 3;
      value = lead & 0x0FU;
      minimum = 0x800;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
      length = 4;
      value = lead & 0x07U;
      minimum = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t taken = 1;
    // Collection stops at the expected length, at the end of the text, or at the first byte that
    // is not a continuation byte.
    while (taken < length && i + taken < text.size() &&
           is_continuation(static_cast<unsigned char>(text[i + taken]))) {
      value = (value << 6U) | (static_cast<unsigned char>(text[i + taken]) & 0x3FU);
      ++taken;
    }
    const bool complete = taken == length;
    if (!complete || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      out.push_back(kReplacement);
      // An incomplete sequence consumes only the lead and the continuation bytes taken, so "E2 82
      // 41" gives U+FFFD then 'A'. A complete but invalid one, such as overlong "E0 80 80",
      // consumes all three bytes.
      i += complete ? length : taken;
      continue;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = kReplacement;
  }
  const auto c = static_cast<std::uint32_t>(code_point);
  // The thresholds 0x80, 0x800 and 0x10000 choose a 1-, 2-, 3- or 4-byte form.
  if (c < 0x80U) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800U) {
    out.push_back(static_cast<char>(0xC0U | (c >> 6U)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else if (c < 0x10000U) {
    out.push_back(static_cast<char>(0xE0U | (c >> 12U)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0U | (c >> 18U)));
    out.push_back(static_cast<char>(0x80U | ((c >> 12U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  // One byte per code point is only a lower bound on the output size.
  out.reserve(code_points.size());
  for (const char32_t c : code_points) {
    append_utf8(out, c);
  }
  return out;
}

}  // namespace lintavel
