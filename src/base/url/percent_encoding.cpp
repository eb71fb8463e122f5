/*
 * Builds a 128-entry table at compile time that gives each ASCII byte one bit per percent-encode
 * set. It then encodes input byte by byte against a chosen set, and decodes %XX triplets back to
 * bytes. Each set is its parent's bytes plus a few extra characters, so the table is filled in
 * definition order. Bytes of 0x80 and above are tested outside the table, as members of every set.
 */
#include <array>
#include <cstdint>

#include "base/url/url_text.hpp"
#include "base/url/web_url.hpp"

namespace lintavel {
namespace {

// One bit per percent-encode set for every ASCII byte; bytes of 0x80 and above are in every set.
constexpr std::uint8_t bit(PercentEncodeSet set) {
  return static_cast<std::uint8_t>(1U << static_cast<int>(set));
}

struct SetDefinition {
  PercentEncodeSet set;
  PercentEncodeSet parent;  // the set this one extends (c0_control extends nothing but itself)
  std::string_view extra;
};

// Parents come before the sets that extend them.
constexpr std::array<SetDefinition, 8> kDefinitions = {{
    {PercentEncodeSet::c0_control, PercentEncodeSet::c0_control, "\x7F"},
    {PercentEncodeSet::fragment, PercentEncodeSet::c0_control, " \"<>`"},
    {PercentEncodeSet::query, PercentEncodeSet::c0_control, " \"#<>"},
    {PercentEncodeSet::special_query, PercentEncodeSet::query, "'"},
    {PercentEncodeSet::path, PercentEncodeSet::query, "?^`{}"},
    {PercentEncodeSet::userinfo, PercentEncodeSet::path, "/:;=@[\\]|"},
    {PercentEncodeSet::component, PercentEncodeSet::userinfo, "$%&+,"},
    {PercentEncodeSet::application_x_www_form_urlencoded, PercentEncodeSet::component, "!'()~"},
}};

constexpr std::array<std::uint8_t, 128> make_table() {
  std::array<std::uint8_t, 128> table{};
  for (const auto& def : kDefinitions) {
    for (std::size_t c = 0; c < table.size(); ++c) {
      // Bytes below 0x20 join every set, and other bytes join a set only when they are already in
      // its parent. So '?' is marked for path and the sets built on it, but not for query.
      if (c < 0x20 || (table[c] & bit(def.parent)) != 0) table[c] |= bit(def.set);
    }
    for (const char c : def.extra) table[static_cast<unsigned char>(c)] |= bit(def.set);
  }
  return table;
}

constexpr std::array<std::uint8_t, 128> kSets = make_table();

constexpr bool in_set(unsigned char c, PercentEncodeSet set) {
  return c >= 0x80 || (kSets[c] & bit(set)) != 0;
}

}  // namespace

void percent_encode_append(std::string& out, std::string_view input, PercentEncodeSet set) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      // Upper-case hex of each nibble: a space (0x20) tested against the query set comes out as
      // "%20", and byte 0xC3 as "%C3".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
}

std::string percent_encode(std::string_view input, PercentEncodeSet set) {
  std::string out;
  out.reserve(input.size());
  percent_encode_append(out, input, set);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A '%' without two hex digits after it is copied as is, so "%2" and "%zz" pass through
    // unchanged. "%41" becomes 4*16+1 = 'A', and i then skips both digits.
    if (input[i] == '%' && i + 2 < input.size() && url_text::is_ascii_hex_digit(input[i + 1]) &&
        url_text::is_ascii_hex_digit(input[i + 2])) {
      out += static_cast<char>(url_text::hex_value(input[i + 1]) * 16 + url_text::hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace lintavel
