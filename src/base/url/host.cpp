/*
 * Turns the host part of a URL into its serialized form along the URL Standard's host parser.
 * Bracketed text goes to the IPv6 parser, opaque hosts are checked and percent-encoded, and every
 * other host is percent-decoded, converted to ASCII through ICU's UTS #46 processing, then read as
 * IPv4 when it ends in a number or else kept as a domain. Every failure yields the same "Invalid
 * URL" error. The two UTS #46 processors are opened once on first use and shared by all later
 * calls. The scheme helpers and the IPv4 and IPv6 serializers sit outside the anonymous namespace
 * for the rest of the URL code.
 */
#include <unicode/uidna.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/url/url_text.hpp"
#include "base/url/web_url.hpp"

namespace lintavel {
namespace {

using url_text::hex_value;
using url_text::is_ascii_digit;
using url_text::is_ascii_hex_digit;

constexpr std::string_view kInvalid = "Invalid URL";

// Every host failure carries this one text, so a caller cannot tell which rule was broken.
[[nodiscard]] Error host_error() {
  return make_error(std::string(kInvalid));
}

[[nodiscard]] bool is_forbidden_host_code_point(char c) noexcept {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Widens the host set with every C0 control, '%' and DEL; it is applied after ASCII conversion, so
// it sees the final label text.
[[nodiscard]] bool is_forbidden_domain_code_point(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || u <= 0x1F || c == '%' || u == 0x7F;
}

// Always returns at least one part, which lets callers use back() without a check: "" gives one
// empty part, and "a..b." gives "a", "", "b", "".
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// The IPv4 number parser; values beyond 2^32 saturate, which every caller treats as too large.
[[nodiscard]] std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x1F" is read as hex and "017" as octal, while a lone "0" stays decimal because the size test
  // needs two characters.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // A bare prefix such as "0x" counts as zero.
  if (input.empty()) return 0;
  // Clamping at 2^40 keeps value * 16 within 64 bits, and any clamped value still exceeds every
  // IPv4 limit, which tops out at 2^32.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  for (const char c : input) {
    int digit = -1;
    if (radix == 16) {
      digit = hex_value(c);
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = c - '0';
    }
    if (digit < 0) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    // For "09" the octal radix rejects '9' above, so the part is not a number at all.
    if (value > kCap) value = kCap;
  }
  return value;
}

// The "ends in a number" checker: decides whether a domain must be parsed as IPv4.
[[nodiscard]] bool ends_in_a_number(std::string_view input) {
  // One trailing dot is ignored: for "1.2.3.4." the last part checked is "4", but a lone "."
  // yields false.
  auto parts = split_on_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (const char c : last) all_digits = all_digits && is_ascii_digit(c);
    // An all-digit last label counts even when it is too large; parse_ipv4 then refuses the host
    // rather than treating it as a domain.
    if (all_digits) return true;
  }
  // This also catches "0x1f" and a bare "0x", whereas "com" or "0xg" leave the host a domain.
  return parse_ipv4_number(last).has_value();
}

[[nodiscard]] Result<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  // Only one trailing empty part is dropped, so "1..2" still fails on its empty middle part.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return host_error();
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return host_error();
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return host_error();
  }
  // The last number fills the bytes the earlier ones leave: with 3 numbers the limit is 1 << 16,
  // and with 4 it is 256.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return host_error();
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// The IPv6 parser, step by step as the URL Standard gives it.
[[nodiscard]] Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Reads past the end as '\0', so the look-ahead below never indexes out of range; at_end tells a
  // real NUL apart from the end.
  auto c = [&](std::size_t at) -> char { return at < input.size() ? input[at] : '\0'; };
  auto at_end = [&](std::size_t at) { return at >= input.size(); };

  // A leading ':' is valid only as "::", which starts the compressed run at piece 1 after skipping
  // piece 0.
  if (c(pointer) == ':' && !at_end(pointer)) {
    if (c(pointer + 1) != ':' || at_end(pointer + 1)) return host_error();
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (!at_end(pointer)) {
    if (piece_index == 8) return host_error();
    if (c(pointer) == ':') {
      // A second "::" is refused.
      if (compress) return host_error();
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits are taken, so "12345" leaves '5' unread and fails at the check
    // below.
    while (length < 4 && !at_end(pointer) && is_ascii_hex_digit(c(pointer))) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(c(pointer)));
      ++pointer;
      ++length;
    }
    if (!at_end(pointer) && c(pointer) == '.') {
      if (length == 0) return host_error();
      // The digits just read are rewound so that they are parsed again as the first IPv4 number.
      pointer -= length;
      // The embedded IPv4 address needs two free pieces, so it may start no later than piece 6.
      if (piece_index > 6) return host_error();
      std::size_t numbers_seen = 0;
      while (!at_end(pointer)) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (c(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return host_error();
          }
        }
        if (at_end(pointer) || !is_ascii_digit(c(pointer))) return host_error();
        while (!at_end(pointer) && is_ascii_digit(c(pointer))) {
          const unsigned number = static_cast<unsigned>(c(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return host_error();
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return host_error();
          ++pointer;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return host_error();
      break;
    }
    // A ':' after a piece must be followed by more text, so a trailing "1:" fails while "1::" is
    // handled as a compression.
    if (!at_end(pointer) && c(pointer) == ':') {
      ++pointer;
      if (at_end(pointer)) return host_error();
    } else if (!at_end(pointer)) {
      return host_error();
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Moves the pieces written after the compression point to the end: "1::2" first fills
    // [1,2,0,...] with compress = 1, and one swap then gives [1,0,0,0,0,0,0,2].
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return host_error();
  }
  return address;
}

// Unlike a domain, an opaque host may hold '%' and non-ASCII text; after the check it is
// percent-encoded with the C0 control set.
[[nodiscard]] Result<ParsedHost> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(c)) return host_error();
  }
  return ParsedHost{HostKind::opaque, percent_encode(input, PercentEncodeSet::c0_control)};
}

struct UidnaCloser {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};
using UidnaHandle = std::unique_ptr<UIDNA, UidnaCloser>;

// Checks bidi and joiner rules and uses nontransitional processing, and strict mode adds the STD3
// ASCII rules; a failed open gives null, which callers report as an invalid host.
UidnaHandle open_uts46(bool be_strict) {
  std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
  if (be_strict) options |= UIDNA_USE_STD3_RULES;
  UErrorCode status = U_ZERO_ERROR;
  UidnaHandle idna(uidna_openUTS46(options, &status));
  if (U_FAILURE(status)) return nullptr;
  return idna;
}

// The UTS #46 processors are immutable once opened and safe to share between threads.
const UIDNA* uts46(bool be_strict) {
  // Function-local statics are initialised once, even under concurrent first calls; a failed open
  // stays null for the life of the process.
  static const UidnaHandle lenient = open_uts46(false);
  static const UidnaHandle strict = open_uts46(true);
  return be_strict ? strict.get() : lenient.get();
}

// True when some label, after Punycode decoding, begins with "xn--" (refused when CheckHyphens is off).
[[nodiscard]] bool has_decoded_label_starting_with_ace_prefix(const UIDNA* idna, std::string_view ascii) {
  // Any ICU failure, a buffer too small included, counts as a match, so the host is refused rather
  // than accepted.
  std::string decoded(ascii.size() * 4 + 16, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      uidna_nameToUnicodeUTF8(idna, ascii.data(), static_cast<int32_t>(ascii.size()), decoded.data(),
                              static_cast<int32_t>(decoded.size()), &info, &status);
  if (U_FAILURE(status)) return true;
  decoded.resize(static_cast<std::size_t>(length));
  for (const auto label : split_on_dots(decoded)) {
    if (label.size() >= 4 && url_text::equals_ignoring_ascii_case(label.substr(0, 4), "xn--")) return true;
  }
  return false;
}

// ICU 72 carries UTS #46 data of Unicode 15.0. Later versions map a few code points that it still
// disallows or maps differently; applying those mappings first gives the later table's result, because every
// target below is valid and maps to itself in the older table.
[[nodiscard]] std::optional<std::u32string> newer_uts46_mapping(char32_t cp) {
  if (cp == 0x1E9E) return std::u32string(1, 0xDF);  // capital sharp s maps to sharp s, not "ss"
  if ((cp >= 0x10A0 && cp <= 0x10C5) || cp == 0x10C7 || cp == 0x10CD) {
    return std::u32string(1, cp - 0x10A0 + 0x2D00);  // Georgian Asomtavruli to Nuskhuri
  }
  switch (cp) {
    case 0x04C0:
      return std::u32string(1, 0x04CF);
    case 0x2132:
      return std::u32string(1, 0x214E);
    case 0x2183:
      return std::u32string(1, 0x2184);
    case 0x2F868:
      return std::u32string(1, 0x36FC);
    case 0x2F874:
      return std::u32string(1, 0x5F53);
    case 0x2F91F:
      return std::u32string(1, 0x243AB);
    case 0x2F95F:
      return std::u32string(1, 0x7AEE);
    case 0x2F9BF:
      return std::u32string(1, 0x45D7);
    case 0x115F:
    case 0x1160:
    case 0x3164:
    case 0xFFA0:
    case 0x17B4:
    case 0x17B5:
      return std::u32string();  // ignored
    default:
      break;
  }
  if (cp >= 0x1D173 && cp <= 0x1D17A) return std::u32string();  // ignored
  return std::nullopt;
}

// Picks the UTF-8 length from the code point's range, one to four bytes at the bounds 0x80, 0x800
// and 0x10000.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// `domain` (well-formed UTF-8) with the newer mappings applied.
[[nodiscard]] std::string with_newer_uts46_mappings(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  for (std::size_t i = 0; i < domain.size();) {
    const auto b0 = static_cast<unsigned char>(domain[i]);
    // The lead byte alone gives the length and the continuation bytes are not checked: "é" (C3 A9)
    // gives length 2 and cp = (0x03 << 6) | 0x29 = 0xE9.
    const std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < length; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(domain[i + k]) & 0x3F);
    if (const auto mapped = newer_uts46_mapping(cp)) {
      for (const char32_t m : *mapped) append_utf8(out, m);
    } else {
      out.append(domain.substr(i, length));
    }
    i += length;
  }
  return out;
}

// A cheap scan that lets the costlier Unicode decoding run only when some label has the "xn--"
// prefix.
[[nodiscard]] bool has_ace_label(std::string_view domain) {
  for (const auto label : split_on_dots(domain)) {
    if (label.size() >= 4 && url_text::equals_ignoring_ascii_case(label.substr(0, 4), "xn--")) return true;
  }
  return false;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// "file" is special but has no default port.
std::optional<std::uint16_t> default_port_for_scheme(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is compressed.
  std::optional<std::size_t> compress;
  // Starting at 1 means a single zero piece is never compressed.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // Only at index 0 is "::" written; elsewhere the previous piece has already appended its
      // ':'. So [0,0,1,0,0,0,0,1] compresses the run at 3 and gives "0:0:1::1", and [1,0,...,0]
      // gives "1::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // Leading zeros of a piece are dropped, but its last digit is always written, so a zero
      // piece gives "0".
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string result;
  // Strict mode always goes through ICU, even for an ASCII domain.
  if (!be_strict && url_text::is_ascii(domain)) {
    // An ASCII domain is only lower-cased: its Punycode labels are taken as they are.
    result.reserve(domain.size());
    for (const char c : domain) result += url_text::to_ascii_lower(c);
  } else {
    const UIDNA* idna = uts46(be_strict);
    if (idna == nullptr) return host_error();
    // `mapped` must outlive `domain`, which now views it.
    const std::string mapped = with_newer_uts46_mappings(domain);
    domain = mapped;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    result.resize(domain.size() * 4 + 64);
    int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), result.data(),
                               static_cast<int32_t>(result.size()), &info, &status);
    // ICU reports the required length on overflow, so the second call gets an exact buffer.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      status = U_ZERO_ERROR;
      info = UIDNA_INFO_INITIALIZER;
      result.resize(static_cast<std::size_t>(length));
      length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), result.data(),
                                      static_cast<int32_t>(result.size()), &info, &status);
    }
    if (U_FAILURE(status)) return host_error();
    result.resize(static_cast<std::size_t>(length));
    std::uint32_t errors = info.errors;
    if (!be_strict) {
      // CheckHyphens and VerifyDnsLength are off.
      errors &= ~static_cast<std::uint32_t>(UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                            UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                            UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4);
    }
    if (errors != 0) return host_error();
    // This check runs only in lenient mode, so an ASCII label must not hide another "xn--" label
    // after decoding.
    if (!be_strict && has_ace_label(result) && has_decoded_label_starting_with_ace_prefix(idna, result)) {
      return host_error();
    }
  }
  // A domain that maps to nothing, such as one made only of ignored code points, is refused.
  if (result.empty()) return host_error();
  for (const char c : result) {
    if (is_forbidden_domain_code_point(c)) return host_error();
  }
  return result;
}

Result<ParsedHost> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails because its last character is not ']'.
    if (input.back() != ']' || input.size() < 2) return host_error();
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::move(address).take_error();
    return ParsedHost{HostKind::ipv6, '[' + serialize_ipv6(*address) + ']'};
  }
  if (is_opaque) return parse_opaque_host(input);
  const std::string decoded_bytes = percent_decode(input);
  std::string storage;
  const std::string_view domain = url_text::to_scalar_values(decoded_bytes, storage);
  // The host parser always takes the lenient path, so hyphen and DNS length rules are not applied
  // here.
  auto ascii_domain = domain_to_ascii(domain, false);
  if (!ascii_domain) return std::move(ascii_domain).take_error();
  // The check runs on the converted text, so digits that UTS #46 maps to ASCII digits also make
  // the host an IPv4 address.
  if (ends_in_a_number(*ascii_domain)) {
    auto address = parse_ipv4(*ascii_domain);
    if (!address) return std::move(address).take_error();
    return ParsedHost{HostKind::ipv4, serialize_ipv4(*address)};
  }
  return ParsedHost{HostKind::domain, std::move(ascii_domain).value()};
}

}  // namespace lintavel
