/*
 * Parses JSON text into a value tree, walks or type-checks values through a reader without
 * building them, and writes values back as compact JSON. JsonReader keeps a byte position into the
 * text, and read_value_at_depth picks a token reader from the first non-space byte. Containers
 * recurse under a depth budget that arrays and objects share, and their children collect on
 * reusable pending stacks. Each failure is a JsonError whose line and column come from the byte
 * position when it is raised. Objects keep their members sorted by key with no key twice, which
 * find, insert_or_assign and from_members all rely on.
 */
#include "base/json/json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

namespace lintavel {
namespace {

// Messages the reader reports; each parse path picks one of these, so a given failure gets the
// same text wherever it is found.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// Takes an int so that the -1 that skip_whitespace gives at the end of the text is simply not a
// digit.
bool is_digit(int c) noexcept {
  return c >= '0' && c <= '9';
}

// Bytes that end the plain run of a string: the quote, the backslash and control characters.
constexpr std::array<bool, 256> make_string_stops() {
  // Built at compile time. read_string_token, skip_string_token and append_json_string all use it,
  // so the writer escapes exactly the bytes at which the reader leaves its fast loop over plain
  // bytes.
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[c] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}
constexpr std::array<bool, 256> kStringStops = make_string_stops();

// The value of one hex digit in either case, or -1, which decode_hex4 turns into an invalid-escape
// failure.
int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte that a one-letter escape stands for, or -1 when the letter starts no such escape.
int simple_escape(char letter) noexcept {
  // Each letter maps to a single byte, so the result always fits in a char; '/' is accepted when
  // reading, although append_json_string never writes it escaped.
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return -1;
  }
}

// Encodes one code point in one to four bytes. The reader passes only values up to U+10FFFF that
// are not lone surrogates; for example U+00E9 becomes 0xC3 0xA9, since 0xE9 >> 6 is 3 and 0xE9 &
// 0x3F is 0x29.
void append_utf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // need is the number of continuation bytes, and lo and hi narrow the range of the first
    // continuation byte only. C0, C1 and F5 to FF never start a sequence, because they could only
    // give overlong forms or values above U+10FFFF.
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      // After E0 the next byte must be A0..BF, so three bytes never encode what two could. After
      // ED it must be 80..9F, which refuses U+D800..U+DFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      // After F0 the next byte must be 90..BF, which refuses overlong four-byte forms. After F4 it
      // is capped at 8F, so nothing beyond U+10FFFF gets through.
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // need + 1 bytes must remain from p: a lone C3 as the last byte gives end - p of 1, equal to
    // need, so the text is refused.
    if (static_cast<std::size_t>(end - p) <= need) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t i = 2; i <= need; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += need + 1;
  }
  return true;
}

// Whether a number literal whose value does not fit a double is too large (rather than too small): the
// decimal order of its first non-zero digit is positive.
bool literal_overflows(std::string_view literal) {
  // A leading minus is skipped because only the magnitude matters. integer_digits counts the
  // digits before the point, and first_nonzero is the index of the first significant digit among
  // all mantissa digits, integer and fraction together.
  std::size_t i = literal.empty() || literal[0] != '-' ? 0 : 1;
  std::int64_t integer_digits = 0;
  std::int64_t first_nonzero = -1;  // index among all mantissa digits
  std::int64_t digit_index = 0;
  bool in_fraction = false;
  for (; i < literal.size(); ++i) {
    char c = literal[i];
    if (c == '.') {
      in_fraction = true;
    } else if (is_digit(c)) {
      if (first_nonzero < 0 && c != '0') first_nonzero = digit_index;
      ++digit_index;
      if (!in_fraction) ++integer_digits;
    } else {
      break;  // 'e' or 'E'
    }
  }
  // A mantissa of only zeros is zero whatever its exponent, so it is never too large.
  if (first_nonzero < 0) return false;
  std::int64_t exponent = 0;
  if (i < literal.size()) {
    ++i;
    bool negative = false;
    if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
    for (; i < literal.size(); ++i) {
      // The clamp at 10^12 keeps a long run of exponent digits from overflowing the 64-bit sum.
      exponent = std::min<std::int64_t>(exponent * 10 + (literal[i] - '0'), 1'000'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  // The decimal order of the first significant digit. For "123.4e305" it is 3 - 0 - 1 + 305 = 307,
  // so the literal is too large. For "0.0012e-400" it is 1 - 3 - 1 - 400 = -403, so it is too
  // small.
  return integer_digits - first_nonzero - 1 + exponent > 0;
}

void append_u64(std::uint64_t value, std::string& out) {
  // 24 bytes hold the 20 digits of the largest uint64, and also the minus sign and 19 digits of
  // the smallest int64.
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

void append_i64(std::int64_t value, std::string& out) {
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Faults

std::string json_error_text(const JsonError& error) {
  // Gives "<message> at line L column C" when the error has a position, otherwise the message
  // alone.
  if (!error.has_position()) return error.message;
  std::string text = error.message;
  text += " at line ";
  append_u64(error.line, text);
  text += " column ";
  append_u64(error.column, text);
  return text;
}

// ---------------------------------------------------------------------------------------------------------
// Value tree

namespace {
// Compares a member with a bare key, so lower_bound can search members_ without building a
// JsonMember; lower_bound needs only this argument order.
struct KeyLess {
  bool operator()(const JsonMember& member, std::string_view key) const noexcept { return member.key < key; }
};
}  // namespace

// A binary search, correct only while members_ stays sorted by key with no key twice;
// insert_or_assign and from_members both keep that order.
const JsonValue* JsonObject::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  if (it == members_.end() || it->key != key) return nullptr;
  return &it->value;
}

JsonValue* JsonObject::find(std::string_view key) {
  // Reuses the const lookup. Casting the const away is valid because this overload is reached only
  // through a non-const object.
  return const_cast<JsonValue*>(static_cast<const JsonObject*>(this)->find(key));
}

JsonValue& JsonObject::insert_or_assign(std::string key, JsonValue value) {
  // The lower_bound position is either the member with this key or the place where inserting keeps
  // members_ sorted. One search therefore serves both cases, and an existing key is overwritten in
  // place rather than added twice.
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), KeyLess{});
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  it = members_.insert(it, JsonMember{std::move(key), std::move(value)});
  return it->value;
}

JsonObject JsonObject::from_members(std::vector<JsonMember> members) {
  JsonObject object;
  auto by_key = [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; };
  // Sorts the members by key, then removes duplicate keys; keys given as b, a, b end up as a
  // followed by the second b.
  if (members.size() <= 16) {
    // Small objects are the rule: a stable insertion sort in place, with no buffer to allocate.
    for (std::size_t i = 1; i < members.size(); ++i) {
      // A member that is not less than its predecessor stays where it is. The strict less-than
      // also stops the shift at an equal key, which keeps equal keys in the order they were given.
      if (!by_key(members[i], members[i - 1])) continue;
      JsonMember moving = std::move(members[i]);
      std::size_t j = i;
      for (; j > 0 && by_key(moving, members[j - 1]); --j) members[j] = std::move(members[j - 1]);
      members[j] = std::move(moving);
    }
  } else {
    std::stable_sort(members.begin(), members.end(), by_key);
  }
  // Of equal keys the last one given wins: it is the last of its run after the stable sort.
  auto out = members.begin();
  // A member is kept only when the next one has a different key, so each run of equal keys shrinks
  // to its last member. out trails it and packs the kept members toward the front.
  for (auto it = members.begin(); it != members.end(); ++it) {
    auto next = std::next(it);
    if (next != members.end() && next->key == it->key) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  members.erase(out, members.end());
  object.members_ = std::move(members);
  return object;
}

std::size_t JsonObject::size() const noexcept {
  return members_.size();
}
bool JsonObject::empty() const noexcept {
  return members_.empty();
}
JsonObject::const_iterator JsonObject::begin() const noexcept {
  return members_.begin();
}
JsonObject::const_iterator JsonObject::end() const noexcept {
  return members_.end();
}
bool JsonObject::operator==(const JsonObject& other) const {
  return members_ == other.members_;
}

// Gives null both for a missing key and for a value that is not an object.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  return as_object().find(key);
}

// ---------------------------------------------------------------------------------------------------------
// Wording

std::string format_double(double value) {
  // NaN and the infinities have no digits to format, so they are worded directly;
  // append_compact_json writes null for them instead of calling this.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  // signbit catches negative zero as well, so -0.0 is written as "-0.0".
  if (std::signbit(value)) out.push_back('-');
  double magnitude = std::fabs(value);
  if (magnitude == 0) {
    out += "0.0";
    return out;
  }
  // Shortest round-trip digits in scientific form, e.g. "1.5e+20" or "1e-06".
  char buf[64];
  // to_chars with no precision gives the shortest digits that read back as the same double. The
  // mantissa digits are collected without the point, and because the exponent text always starts
  // with its sign, the number is parsed from one byte in.
  auto result = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
  auto e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  bool exp_negative = exp_text[0] == '-';
  std::from_chars(exp_text.data() + 1, exp_text.data() + exp_text.size(), exponent);
  if (exp_negative) exponent = -exponent;

  // Magnitudes in [1e-5, 1e16) are written in plain decimal and all others in scientific form. 100
  // gives digits "1" with exponent 2, so "100.0"; 1.5 gives "1.5"; 0.00123 gives exponent -3, so
  // "0." followed by two zeros and then "123".
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    if (exponent >= 0) {
      auto integer_len = static_cast<std::size_t>(exponent) + 1;
      // When every digit lies in the integer part, zeros pad it to exponent + 1 places and ".0"
      // marks it as floating point.
      if (digits.size() <= integer_len) {
        out += digits;
        out.append(integer_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, integer_len);
        out.push_back('.');
        out.append(digits, integer_len);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  // Scientific form with an unpadded exponent: 1.5e20 gives "1.5e+20" and 1e-6 gives "1e-6".
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

std::string json_string_wording(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "string \"";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
          out.push_back('}');
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string json_value_wording(const JsonValue& value) {
  // Words a found value for a type or value error, such as "integer `5`" or "floating point
  // `1.5`". Containers are named only by their kind, so their contents never appear in a message.
  switch (value.kind()) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case JsonKind::unsigned_integer: {
      std::string out = "integer `";
      append_u64(value.as_unsigned(), out);
      out.push_back('`');
      return out;
    }
    case JsonKind::negative_integer: {
      std::string out = "integer `";
      append_i64(value.as_negative(), out);
      out.push_back('`');
      return out;
    }
    case JsonKind::floating:
      return "floating point `" + format_double(value.as_double()) + "`";
    case JsonKind::string:
      return json_string_wording(value.as_string());
    case JsonKind::array:
      return "sequence";
    case JsonKind::object:
      return "map";
  }
  // Reached only if kind() gives a value outside the listed enumerators, because each listed kind
  // returns above.
  return {};
}

namespace {
// Joins the head, the wording and the expectation, as in "invalid type: map, expected " followed
// by the expected text.
std::string wording_message(std::string_view head, const std::string& wording, std::string_view expected) {
  std::string out(head);
  out += wording;
  out += ", expected ";
  out += expected;
  return out;
}
}  // namespace

std::string invalid_type_message(const JsonValue& found, std::string_view expected) {
  return wording_message("invalid type: ", json_value_wording(found), expected);
}

std::string invalid_value_message(const JsonValue& found, std::string_view expected) {
  return wording_message("invalid value: ", json_value_wording(found), expected);
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  std::string out = "invalid length ";
  append_u64(length, out);
  out += ", expected ";
  out += expected;
  return out;
}

std::string missing_field_message(std::string_view name) {
  std::string out = "missing field `";
  out += name;
  out.push_back('`');
  return out;
}

std::string duplicate_field_message(std::string_view name) {
  std::string out = "duplicate field `";
  out += name;
  out.push_back('`');
  return out;
}

// Typed decoders for a value that is already built. Their errors carry no position; a reader adds
// one through fix_position, as read_i64 does.
JsonResult<std::string> decode_string(const JsonValue& value) {
  if (value.is_string()) return value.as_string();
  return JsonError{invalid_type_message(value, kExpectString)};
}

JsonResult<bool> decode_bool(const JsonValue& value) {
  if (value.is_bool()) return value.as_bool();
  return JsonError{invalid_type_message(value, kExpectBool)};
}

// Negative integers are stored apart from unsigned ones, so only the unsigned case can exceed the
// int64 range. 9223372036854775808 has the right type but is too large, so it is an invalid value
// rather than an invalid type.
JsonResult<std::int64_t> decode_i64(const JsonValue& value) {
  if (value.is_negative_integer()) return value.as_negative();
  if (value.is_unsigned_integer()) {
    if (value.as_unsigned() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(value.as_unsigned());
    }
    return JsonError{invalid_value_message(value, kExpectI64)};
  }
  return JsonError{invalid_type_message(value, kExpectI64)};
}

// null gives an empty optional. Any kind other than null or string is a type error that names a
// string as expected.
JsonResult<std::optional<std::string>> decode_optional_string(const JsonValue& value) {
  if (value.is_null()) return std::optional<std::string>{};
  if (value.is_string()) return std::optional<std::string>{value.as_string()};
  return JsonError{invalid_type_message(value, kExpectString)};
}

// ---------------------------------------------------------------------------------------------------------
// Reader: positions and white space

int JsonReader::skip_whitespace() noexcept {
  // Stops at the first byte that is not JSON white space and returns it as 0..255 without
  // consuming it; -1 means the text is used up.
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++pos_;
  }
  return -1;
}

// The line is one plus the newlines before offset, and the column is offset minus the start of
// that line. error_after_peek passes pos_ + 1, which gives the one-based column of the byte at
// pos_; error_here after consuming a byte gives that byte's column. The clamp keeps pos_ + 1 in
// range at the end of the text.
JsonError JsonReader::error_at(std::size_t offset, std::string message) const {
  offset = std::min(offset, text_.size());
  std::string_view before = text_.substr(0, offset);
  auto last_newline = before.rfind('\n');
  std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  auto lines = static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  return JsonError{std::move(message), lines + 1, offset - line_start};
}

JsonError JsonReader::error_here(std::string message) const {
  return error_at(pos_, std::move(message));
}

JsonError JsonReader::error_after_peek(std::string message) const {
  return error_at(pos_ + 1, std::move(message));
}

// Errors from the typed decoders have no position and take the reader's current one; errors raised
// by the reader keep their own.
JsonError JsonReader::fix_position(JsonError error) const {
  if (error.has_position()) return error;
  return error_here(std::move(error.message));
}

// ---------------------------------------------------------------------------------------------------------
// Reader: tokens

JsonStatus JsonReader::read_ident(std::string_view rest) {
  // Matches the rest of a keyword whose first byte the caller has consumed. pos_ moves past each
  // byte it checks, so a mismatch points at the wrong byte, and "nul" at the end of the text is an
  // EOF error rather than an ident error.
  for (char expected : rest) {
    if (at_end()) return error_here(std::string(kEofValue));
    char c = text_[pos_++];
    if (c != expected) return error_here(std::string(kExpectedIdent));
  }
  return {};
}

// Reads a number literal. While skipping, no value is made and the ends of the text that fall inside
// a number read as "invalid number".
JsonStatus JsonReader::scan_number(bool skipping, JsonValue* out) {
  // start marks the literal, so that the whole text, sign included, can go to from_chars when the
  // value is not a plain integer.
  const std::size_t start = pos_;
  const bool negative = peek() == '-';
  if (negative) ++pos_;

  // A '-' with nothing after it is an EOF error when reading but an invalid number when skipping.
  // After the sign a digit must follow, so "-x" fails at the x.
  if (at_end()) return error_here(std::string(skipping ? kInvalidNumber : kEofValue));
  char first = text_[pos_++];
  std::uint64_t significand = 0;
  bool overflowed = false;
  // A leading zero may be followed only by a point, an exponent or the end of the number, so "01"
  // fails at the 1.
  if (first == '0') {
    if (is_digit(peek())) return error_after_peek(std::string(kInvalidNumber));
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (is_digit(peek())) {
      auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // The check runs before multiplying, so significand * 10 + digit stays within uint64. After
      // the first overflow the digits are only consumed and the literal is read as a double;
      // 18446744073709551616 takes this path.
      if (!overflowed && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        overflowed = true;
      }
      if (!overflowed) significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return error_here(std::string(kInvalidNumber));
  }

  bool is_float = overflowed;
  // any_nonzero records whether any mantissa digit is non-zero; below, it decides whether a huge
  // exponent means infinity or zero.
  bool any_nonzero = significand != 0 || overflowed;
  if (peek() == '.') {
    is_float = true;
    ++pos_;
    bool any_digit = false;
    while (is_digit(peek())) {
      any_nonzero = any_nonzero || text_[pos_] != '0';
      any_digit = true;
      ++pos_;
    }
    // A point needs at least one digit after it, so "1." fails.
    if (!any_digit) {
      return error_after_peek(std::string(at_end() && !skipping ? kEofValue : kInvalidNumber));
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    ++pos_;
    bool positive_exponent = true;
    // An explicit '+' or '-' is consumed, and no sign counts as positive.
    if (peek() == '+' || peek() == '-') positive_exponent = text_[pos_++] == '+';
    if (at_end()) return error_here(std::string(skipping ? kInvalidNumber : kEofValue));
    char c = text_[pos_++];
    if (!is_digit(c)) return error_here(std::string(kInvalidNumber));
    std::int64_t exponent = c - '0';
    while (is_digit(peek())) {
      exponent = exponent * 10 + (text_[pos_++] - '0');
      // Past INT32_MAX the digits are no longer accumulated, so the int64 cannot overflow however
      // long the run is.
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        // An exponent beyond 32 bits: a non-zero value is infinite, any other rounds to zero.
        if (!skipping && any_nonzero && positive_exponent) return error_here(std::string(kNumberOutOfRange));
        while (is_digit(peek())) ++pos_;
        if (out != nullptr) *out = negative ? -0.0 : 0.0;
        return {};
      }
    }
  }
  // Skipping needs only the syntax checks above, so no value is made.
  if (skipping || out == nullptr) return {};

  if (!is_float) {
    if (!negative) {
      *out = significand;
      return {};
    }
    // A negative literal becomes an int64 when its magnitude is 1 to 2^63. For -5, 0 - 5 in uint64
    // is 2^64 - 5, which converts to -5; a magnitude of 2^63 becomes INT64_MIN.
    if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
      *out = static_cast<std::int64_t>(0 - significand);  // two's complement negation, -2^63 included
      return {};
    }
    // "-0" and negative literals below the signed range are floating point.
  }
  // Floats and integers that did not fit go through from_chars on the literal as written, so the
  // value is rounded once from all of its digits.
  double value = 0;
  std::string_view literal = text_.substr(start, pos_ - start);
  auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  // from_chars reports out of range both above the largest double and below the smallest one.
  // literal_overflows tells the two apart, so "1e400" fails while "-1e-400" reads as -0.0.
  if (result.ec == std::errc::result_out_of_range) {
    if (literal_overflows(literal)) return error_here(std::string(kNumberOutOfRange));
    value = negative ? -0.0 : 0.0;
  } else if (std::isinf(value)) {
    return error_here(std::string(kNumberOutOfRange));
  }
  *out = value;
  return {};
}

// Reads a number for its value and never skips, so an end of text inside the literal is reported
// as EOF while parsing a value.
JsonResult<JsonValue> JsonReader::read_number_token() {
  JsonValue value;
  if (auto status = scan_number(false, &value); !status) return std::move(status).take_error();
  return value;
}

namespace {
// Decodes the four hex digits at `pos`; -1 when the text ends first, -2 when one is no hex digit, with
// `pos` just behind that digit so that the error points at it.
int decode_hex4(std::string_view text, std::size_t& pos) {
  // With fewer than four bytes left the result is always an EOF failure, even if one of those
  // bytes is no hex digit, and pos moves to the end so the error points there.
  if (text.size() - pos < 4) {
    pos = text.size();
    return -1;
  }
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hex_digit(text[pos++]);
    if (d < 0) return -2;
    value = value * 16 + d;
  }
  return value;
}
}  // namespace

// out is cleared first, so a reused buffer such as the object loop's key starts empty. Plain bytes
// are copied a run at a time, from run_start up to the next stop byte. UTF-8 is checked once at
// the closing quote, and only if a byte of 0x80 or above was seen.
JsonStatus JsonReader::read_string_token(std::string& out) {
  out.clear();
  ++pos_;  // opening quote
  bool has_high_bytes = false;
  std::size_t run_start = pos_;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t size = text_.size();
  for (;;) {
    while (pos_ < size && !kStringStops[bytes[pos_]]) {
      has_high_bytes |= bytes[pos_] >= 0x80;
      ++pos_;
    }
    if (pos_ >= size) return error_here(std::string(kEofString));
    char c = text_[pos_];
    if (c == '"') {
      out.append(text_.data() + run_start, pos_ - run_start);
      ++pos_;
      // Decoded escapes always append well-formed UTF-8, so a failure here comes from raw bytes;
      // the error points just past the closing quote.
      if (has_high_bytes && !valid_utf8(out)) return error_here(std::string(kInvalidCodePoint));
      return {};
    }
    // Any other stop byte is a control byte below 0x20, which must be escaped. pos_ moves past it
    // so that the error gives its column.
    if (c != '\\') {
      ++pos_;
      return error_here(std::string(kControlCharacter));
    }
    out.append(text_.data() + run_start, pos_ - run_start);
    ++pos_;
    if (at_end()) return error_here(std::string(kEofString));
    char escape = text_[pos_++];
    if (int decoded = simple_escape(escape); decoded >= 0) {
      out.push_back(static_cast<char>(decoded));
      run_start = pos_;
      continue;
    }
    if (escape != 'u') return error_here(std::string(kInvalidEscape));
    int unit = decode_hex4(text_, pos_);
    if (unit == -1) return error_here(std::string(kEofString));
    if (unit == -2) return error_here(std::string(kInvalidEscape));
    if (unit >= 0xDC00 && unit <= 0xDFFF) return error_here(std::string(kLoneSurrogate));
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A leading surrogate must be followed by the escape of a trailing one.
      for (char expected : {'\\', 'u'}) {
        if (at_end()) return error_here(std::string(kEofString));
        if (text_[pos_++] != expected) return error_here(std::string(kEndOfHexEscape));
      }
      int trailing = decode_hex4(text_, pos_);
      if (trailing == -1) return error_here(std::string(kEofString));
      if (trailing == -2) return error_here(std::string(kInvalidEscape));
      if (trailing < 0xDC00 || trailing > 0xDFFF) return error_here(std::string(kLoneSurrogate));
      unit = 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00);
    }
    append_utf8(static_cast<std::uint32_t>(unit), out);
    run_start = pos_;
  }
}

// Passes over a string: escapes are checked for form only and the bytes are not checked as UTF-8, since
// nothing of a skipped value is kept.
JsonStatus JsonReader::skip_string_token() {
  ++pos_;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t size = text_.size();
  for (;;) {
    while (pos_ < size && !kStringStops[bytes[pos_]]) ++pos_;
    if (pos_ >= size) return error_here(std::string(kEofString));
    char c = text_[pos_++];
    if (c == '"') return {};
    if (c != '\\') return error_here(std::string(kControlCharacter));
    if (at_end()) return error_here(std::string(kEofString));
    char escape = text_[pos_++];
    // Escape letters and hex digits are checked just as on the read path, so a skipped string
    // fails on the same malformed escapes; only lone surrogates pass here.
    if (simple_escape(escape) >= 0) continue;
    if (escape != 'u') return error_here(std::string(kInvalidEscape));
    // Any four hex digits: whether they pair up as UTF-16 does not matter for a value that is dropped.
    int unit = decode_hex4(text_, pos_);
    if (unit == -1) return error_here(std::string(kEofString));
    if (unit == -2) return error_here(std::string(kInvalidEscape));
  }
}

// ---------------------------------------------------------------------------------------------------------
// Reader: structure

JsonStatus JsonReader::enter_array() {
  // Arrays and objects share one depth budget. The counter is decremented before the check and
  // restored on failure, so a refused bracket leaves it unchanged. pos_ does not advance, so the
  // error points at the bracket itself.
  if (--remaining_depth_ <= 0) {
    ++remaining_depth_;
    return error_after_peek(std::string(kRecursionLimit));
  }
  ++pos_;
  return {};
}

JsonStatus JsonReader::enter_object() {
  return enter_array();
}

// Steps to the next entry of a container: gives the closing byte when the container ends here, else the
// first byte of the entry (the separating comma passed); the end of the text gives -1.
JsonResult<int> JsonReader::before_entry(bool& first, char close, std::string_view comma_or_end,
                                         std::string_view eof) {
  // A comma is accepted only between entries. On the first entry a comma is returned as the
  // entry's first byte and then fails as an expected value. "[1,]" fails as a trailing comma at
  // the ].
  int c = skip_whitespace();
  if (c == close) return c;
  if (c == ',' && !first) {
    ++pos_;
    c = skip_whitespace();
    if (c == close) return error_after_peek(std::string(kTrailingComma));
    return c;
  }
  // At the end of the text the container's own EOF message is used. On a later entry, any byte
  // other than a comma or the closing bracket is a missing separator.
  if (c < 0) return error_after_peek(std::string(eof));
  if (!first) return error_after_peek(std::string(comma_or_end));
  first = false;
  return c;
}

JsonResult<bool> JsonReader::next_element(bool& first) {
  auto c = before_entry(first, ']', kExpectedListCommaOrEnd, kEofList);
  if (!c) return std::move(c).take_error();
  if (*c == ']') return false;
  // A comma followed by the end of the text is reported as EOF while parsing a value.
  if (*c < 0) return error_after_peek(std::string(kEofValue));
  return true;
}

JsonResult<bool> JsonReader::next_key(bool& first, std::string& key) {
  auto c = before_entry(first, '}', kExpectedObjectCommaOrEnd, kEofObject);
  if (!c) return std::move(c).take_error();
  if (*c == '}') return false;
  if (*c < 0) return error_after_peek(std::string(kEofValue));
  // Keys go through the same string reader as values, so they get the same escape and UTF-8
  // checks.
  if (*c != '"') return error_after_peek(std::string(kKeyMustBeString));
  if (auto status = read_string_token(key); !status) return std::move(status).take_error();
  return true;
}

// Reaching the end of the text while a colon is expected is reported as EOF while parsing an
// object.
JsonStatus JsonReader::read_colon() {
  int c = skip_whitespace();
  if (c == ':') {
    ++pos_;
    return {};
  }
  if (c < 0) return error_after_peek(std::string(kEofObject));
  return error_after_peek(std::string(kExpectedColon));
}

JsonStatus JsonReader::leave_array() {
  // The depth taken by enter_array is given back before anything can fail, so the budget is
  // restored even when closing reports an error.
  ++remaining_depth_;
  int c = skip_whitespace();
  if (c == ']') {
    ++pos_;
    return {};
  }
  if (c == ',') {
    ++pos_;
    c = skip_whitespace();
    return error_after_peek(std::string(c == ']' ? kTrailingComma : kTrailingCharacters));
  }
  if (c < 0) return error_after_peek(std::string(kEofList));
  return error_after_peek(std::string(kTrailingCharacters));
}

JsonStatus JsonReader::leave_object() {
  ++remaining_depth_;
  int c = skip_whitespace();
  if (c == '}') {
    ++pos_;
    return {};
  }
  if (c == ',') return error_after_peek(std::string(kTrailingComma));
  if (c < 0) return error_after_peek(std::string(kEofObject));
  return error_after_peek(std::string(kTrailingCharacters));
}

JsonStatus JsonReader::finish() {
  // Only white space may follow the top-level value.
  if (skip_whitespace() >= 0) return error_after_peek(std::string(kTrailingCharacters));
  return {};
}

// ---------------------------------------------------------------------------------------------------------
// Reader: values

JsonResult<JsonValue> JsonReader::read_value() {
  return read_value_at_depth();
}

// Builds one value from the first byte that is not white space. Containers recurse once per
// nesting level, and enter_array or enter_object bounds the depth.
JsonResult<JsonValue> JsonReader::read_value_at_depth() {
  int c = skip_whitespace();
  switch (c) {
    case -1:
      return error_after_peek(std::string(kEofValue));
    case 'n':
      ++pos_;
      if (auto status = read_ident("ull"); !status) return std::move(status).take_error();
      return JsonValue();
    case 't':
      ++pos_;
      if (auto status = read_ident("rue"); !status) return std::move(status).take_error();
      return JsonValue(true);
    case 'f':
      ++pos_;
      if (auto status = read_ident("alse"); !status) return std::move(status).take_error();
      return JsonValue(false);
    case '"': {
      std::string text;
      if (auto status = read_string_token(text); !status) return std::move(status).take_error();
      return JsonValue(std::move(text));
    }
    case '[': {
      if (auto status = enter_array(); !status) return std::move(status).take_error();
      // Children collect on pending_elements_, which all nesting levels share. An inner array
      // pushes above base and shrinks back before the outer one continues, so this level's
      // elements stay contiguous from base, and the buffer's capacity is reused across values.
      const std::size_t base = pending_elements_.size();
      bool first = true;
      std::optional<JsonError> failure;
      for (;;) {
        auto more = next_element(first);
        if (!more) {
          failure = std::move(more).take_error();
          break;
        }
        if (!*more) break;
        auto element = read_value_at_depth();
        if (!element) {
          failure = std::move(element).take_error();
          break;
        }
        pending_elements_.push_back(std::move(element).value());
      }
      // leave_array runs on every exit path and pending_elements_ is cut back to base, so the
      // depth budget and the shared stack are restored even when an element failed. An earlier
      // failure then takes precedence over whatever leave_array reports.
      auto end = leave_array();
      JsonArray elements(
          std::make_move_iterator(pending_elements_.begin() + static_cast<std::ptrdiff_t>(base)),
          std::make_move_iterator(pending_elements_.end()));
      pending_elements_.resize(base);
      if (failure) return fix_position(std::move(*failure));
      if (!end) return std::move(end).take_error();
      return JsonValue(std::move(elements));
    }
    case '{': {
      if (auto status = enter_object(); !status) return std::move(status).take_error();
      const std::size_t base = pending_members_.size();
      bool first = true;
      std::optional<JsonError> failure;
      std::string key;
      for (;;) {
        auto more = next_key(first, key);
        if (!more) {
          failure = std::move(more).take_error();
          break;
        }
        if (!*more) break;
        if (auto colon = read_colon(); !colon) {
          failure = std::move(colon).take_error();
          break;
        }
        auto member = read_value_at_depth();
        if (!member) {
          failure = std::move(member).take_error();
          break;
        }
        pending_members_.push_back(JsonMember{std::move(key), std::move(member).value()});
        key.clear();
      }
      // Closing follows the same order as for arrays: the depth and pending_members_ are restored
      // before any failure is returned.
      auto end = leave_object();
      std::vector<JsonMember> members(
          std::make_move_iterator(pending_members_.begin() + static_cast<std::ptrdiff_t>(base)),
          std::make_move_iterator(pending_members_.end()));
      pending_members_.resize(base);
      if (failure) return fix_position(std::move(*failure));
      if (!end) return std::move(end).take_error();
      // from_members sorts the members by key and keeps the last of any repeated key, so
      // {"a":1,"a":2} gives a: 2.
      return JsonValue(JsonObject::from_members(std::move(members)));
    }
    default:
      // A number may start only with '-' or a digit, so "+1" and ".5" are expected-value errors.
      if (c == '-' || is_digit(c)) return read_number_token();
      return error_after_peek(std::string(kExpectedValue));
  }
}

// Walks any value without building it. Nesting is tracked in an explicit stack of open brackets, so
// depth costs no call stack.
JsonStatus JsonReader::skip_value() {
  std::string frames;  // '[' or '{' per open container, innermost last
  for (;;) {
    int c = skip_whitespace();
    bool opened = false;
    switch (c) {
      case -1:
        return error_after_peek(std::string(kEofValue));
      case 'n':
      case 't':
      case 'f': {
        ++pos_;
        auto status = read_ident(c == 'n' ? "ull" : c == 't' ? "rue" : "alse");
        if (!status) return status;
        break;
      }
      case '"':
        if (auto status = skip_string_token(); !status) return status;
        break;
      case '[':
      case '{':
        frames.push_back(static_cast<char>(c));
        ++pos_;
        opened = true;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (auto status = scan_number(true, nullptr); !status) return status;
          break;
        }
        return error_after_peek(std::string(kExpectedValue));
    }
    // Close finished containers and find where the next value starts.
    bool accept_comma = !opened;
    // A value outside any container is complete at once.
    if (frames.empty()) return {};
    for (;;) {
      char frame = frames.back();
      c = skip_whitespace();
      if (c == ',' && accept_comma) {
        ++pos_;
        break;
      }
      if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
        ++pos_;
        frames.pop_back();
        if (frames.empty()) return {};
        accept_comma = true;
        continue;
      }
      if (c < 0) return error_after_peek(std::string(frame == '[' ? kEofList : kEofObject));
      if (accept_comma) {
        return error_after_peek(
            std::string(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd));
      }
      // A container was just opened and not yet closed, so its first entry is read on the next
      // pass.
      break;
    }
    // In an object every entry, the first one included, starts with a key string and a colon. They
    // are read here, so the top of the loop sees only values.
    if (frames.back() == '{') {
      c = skip_whitespace();
      if (c < 0) return error_after_peek(std::string(kEofObject));
      if (c != '"') return error_after_peek(std::string(kKeyMustBeString));
      if (auto status = skip_string_token(); !status) return status;
      if (auto status = read_colon(); !status) return status;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Reader: typed reads

JsonError JsonReader::invalid_type(std::string_view expected) {
  // Reads the offending value just far enough to word it: scalars are read whole, while a
  // container is only peeked at and named by its kind. If the token itself is malformed, that
  // syntax error is returned instead of the type error.
  int c = skip_whitespace();
  JsonValue found;
  switch (c) {
    case 'n':
    case 't':
    case 'f': {
      ++pos_;
      auto status = read_ident(c == 'n' ? "ull" : c == 't' ? "rue" : "alse");
      if (!status) return std::move(status).take_error();
      // found starts as the default value, which read_value_at_depth also gives for null, so only
      // true and false need setting.
      if (c != 'n') found = JsonValue(c == 't');
      break;
    }
    case '"': {
      std::string text;
      if (auto status = read_string_token(text); !status) return std::move(status).take_error();
      // A string is worded directly from the text read rather than by way of a JsonValue.
      return error_here(wording_message("invalid type: ", json_string_wording(text), expected));
    }
    case '[':
      found = JsonArray{};
      break;
    case '{':
      found = JsonObject{};
      break;
    default:
      if (c == '-' || is_digit(c)) {
        auto number = read_number_token();
        if (!number) return std::move(number).take_error();
        found = std::move(number).value();
        break;
      }
      return error_after_peek(std::string(kExpectedValue));
  }
  return error_here(invalid_type_message(found, expected));
}

JsonStatus JsonReader::read_string(std::string& out) {
  int c = skip_whitespace();
  if (c < 0) return error_after_peek(std::string(kEofValue));
  if (c != '"') return invalid_type(kExpectString);
  return read_string_token(out);
}

JsonStatus JsonReader::read_bool(bool& out) {
  int c = skip_whitespace();
  if (c < 0) return error_after_peek(std::string(kEofValue));
  if (c == 't' || c == 'f') {
    ++pos_;
    if (auto status = read_ident(c == 't' ? "rue" : "alse"); !status) return status;
    out = c == 't';
    return {};
  }
  return invalid_type(kExpectBool);
}

JsonStatus JsonReader::read_i64(std::int64_t& out) {
  int c = skip_whitespace();
  if (c < 0) return error_after_peek(std::string(kEofValue));
  // Anything that cannot start a number is a type error. A float such as 1.5 is read in full and
  // then refused by decode_i64 with the floating-point wording; fix_position supplies its
  // position.
  if (c != '-' && !is_digit(c)) return invalid_type(kExpectI64);
  auto number = read_number_token();
  if (!number) return std::move(number).take_error();
  auto value = decode_i64(*number);
  if (!value) return fix_position(std::move(value).take_error());
  out = *value;
  return {};
}

JsonStatus JsonReader::read_optional_string(std::optional<std::string>& out) {
  // Only a leading 'n' takes the null path. Anything else, the end of the text included, goes to
  // read_string and gets its errors.
  if (skip_whitespace() == 'n') {
    ++pos_;
    if (auto status = read_ident("ull"); !status) return status;
    out.reset();
    return {};
  }
  std::string text;
  if (auto status = read_string(text); !status) return status;
  out = std::move(text);
  return {};
}

// A complete document is one value followed only by white space.
JsonResult<JsonValue> parse_json(std::string_view text) {
  JsonReader reader(text);
  auto value = reader.read_value();
  if (!value) return value;
  if (auto end = reader.finish(); !end) return std::move(end).take_error();
  return value;
}

// ---------------------------------------------------------------------------------------------------------
// Writer

void append_json_string(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = bytes[i];
    if (!kStringStops[c]) continue;
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out.push_back('"');
}

void append_compact_json(const JsonValue& value, std::string& out) {
  switch (value.kind()) {
    case JsonKind::null:
      out += "null";
      return;
    case JsonKind::boolean:
      out += value.as_bool() ? "true" : "false";
      return;
    case JsonKind::unsigned_integer:
      append_u64(value.as_unsigned(), out);
      return;
    case JsonKind::negative_integer:
      append_i64(value.as_negative(), out);
      return;
    case JsonKind::floating:
      // JSON has no literal for NaN or infinity, so these are written as null and the output
      // remains valid JSON.
      if (!std::isfinite(value.as_double())) {
        out += "null";
      } else {
        out += format_double(value.as_double());
      }
      return;
    case JsonKind::string:
      append_json_string(value.as_string(), out);
      return;
    case JsonKind::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        append_compact_json(element, out);
      }
      out.push_back(']');
      return;
    }
    case JsonKind::object: {
      out.push_back('{');
      bool first = true;
      // Members come out in their stored order, which from_members and insert_or_assign keep
      // sorted by key.
      for (const auto& member : value.as_object()) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(member.key, out);
        out.push_back(':');
        append_compact_json(member.value, out);
      }
      out.push_back('}');
      return;
    }
  }
}

std::string to_compact_json(const JsonValue& value) {
  std::string out;
  append_compact_json(value, out);
  return out;
}

}  // namespace lintavel
