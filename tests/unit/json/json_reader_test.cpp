/*
 * Tests the JSON reader's fault texts and their positions, the nesting limit, the wording of typed
 * reads, the signed 64-bit integer range and value skipping. A position is a one-based line plus a
 * column that counts characters read on that line, where 0 means none yet. parse_failure renders
 * the fault text or, on an unexpected success, "parsed:" followed by the compact JSON, so a
 * mismatch shows what was read. JsonReader is used directly for typed reads and skips, whose
 * wording differs from parse_json.
 */
#include "base/json/json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lintavel {
namespace {

// Display text of a parse that must fail; the input is copied into an exact-size buffer so sanitizers
// catch reads past its end.
std::string parse_failure(std::string_view text) {
  std::vector<char> exact(text.begin(), text.end());
  auto result = parse_json(std::string_view(exact.data(), exact.size()));
  if (result) return "parsed: " + to_compact_json(*result);
  return json_error_text(result.error());
}

struct FaultCase {
  std::string input;
  std::string expected;
};

TEST(JsonReader, FaultTextsAndPositions) {
  const std::vector<FaultCase> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[,1]", "expected value at line 1 column 2"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},  // encoded surrogate
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},      // overlong form
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      // A bad hex digit is reported just behind itself, in values, keys and trailing surrogates alike.
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u0q00", "invalid escape at line 1 column 5"},
      {"{\"\\uq000\":1}", "invalid escape at line 1 column 5"},
      {"\"\\uD800\\uDC0x\"", "invalid escape at line 1 column 13"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.a", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nulL", "expected ident at line 1 column 4"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"[\r\n1\n,]", "trailing comma at line 3 column 2"},
      {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
      {R"({"a":{"b":[1,2,}]}})", "expected value at line 1 column 16"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_failure(c.input), c.expected) << "input: " << c.input;
  }
}

// 127 nested arrays parse and write back identically, while 128 opening brackets hit the recursion
// limit at the 128th.
TEST(JsonReader, NestingUpToTheLimitParses) {
  std::string text = std::string(127, '[') + std::string(127, ']');
  auto value = parse_json(text);
  ASSERT_TRUE(value.ok()) << json_error_text(value.error());
  EXPECT_EQ(to_compact_json(*value), text);
}

TEST(JsonReader, ErrorTextOmitsUnknownPosition) {
  // Without a position the text has no " at line" suffix. A column of 0 is still printed when the
  // position is known, so whether a position exists is tracked apart from its numbers.
  EXPECT_EQ(json_error_text(JsonError{"missing field `id`"}), "missing field `id`");
  EXPECT_EQ(json_error_text(JsonError{"x", 2, 0}), "x at line 2 column 0");
}

// Typed reads as record readers use them: faults of a value of another kind stand just after a scalar
// and just before an array or object; the scalar's own syntax faults win.
TEST(JsonReader, TypedReadsWordTheOffendingValue) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Worked positions: " 5" fails at column 2, just after the scalar, while "  [1]" fails at column
  // 2, just before the "[". "-1.5e3" is shown as the value it parses to, -1500.0.
  const std::vector<Case> cases = {
      {" 5", "invalid type: integer `5`, expected a string at line 1 column 2"},
      {"-1.5e3", "invalid type: floating point `-1500.0`, expected a string at line 1 column 6"},
      {"null", "invalid type: null, expected a string at line 1 column 4"},
      {"false", "invalid type: boolean `false`, expected a string at line 1 column 5"},
      {"  [1]", "invalid type: sequence, expected a string at line 1 column 2"},
      {"{}", "invalid type: map, expected a string at line 1 column 0"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"1e999", "number out of range at line 1 column 5"},
      {"?", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    JsonReader reader(c.input);
    std::string out;
    auto status = reader.read_string(out);
    ASSERT_FALSE(status.ok()) << c.input;
    EXPECT_EQ(json_error_text(status.error()), c.expected) << "input: " << c.input;
  }

  // The string's escaped quote is escaped again in the message. The fault stands after the closing
  // quote at column 6, and the trailing " x" is never reached.
  JsonReader strings("\"a\\\"b\" x");
  std::int64_t number = 0;
  auto as_number = strings.read_i64(number);
  ASSERT_FALSE(as_number.ok());
  EXPECT_EQ(json_error_text(as_number.error()),
            "invalid type: string \"a\\\"b\", expected i64 at line 1 column 6");
}

TEST(JsonReader, ReadsI64Range) {
  struct Case {
    std::string input;
    std::string expected;  // the number, or the fault's display text
  };
  // 2^63 - 1 and -2^63 are read. 2^63 and 2^64 - 1 are still integers, refused as invalid value.
  // 2^64 and anything below -2^63 are read as floating point and refused as invalid type. "-0",
  // "1.0" and "1e3" count as floating point even when whole, and "00" fails on syntax first.
  const std::vector<Case> cases = {
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"0", "0"},
      {"-1", "-1"},
      {"9223372036854775808",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
      {"18446744073709551615",
       "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 20"},
      {"18446744073709551616",
       "invalid type: floating point `1.8446744073709552e+19`, expected i64 at line 1 column 20"},
      {"-9223372036854775809",
       "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 1 column 20"},
      {"-0", "invalid type: floating point `-0.0`, expected i64 at line 1 column 2"},
      {"1.0", "invalid type: floating point `1.0`, expected i64 at line 1 column 3"},
      {"1e3", "invalid type: floating point `1000.0`, expected i64 at line 1 column 3"},
      {"\"5\"", "invalid type: string \"5\", expected i64 at line 1 column 3"},
      {"true", "invalid type: boolean `true`, expected i64 at line 1 column 4"},
      {"00", "invalid number at line 1 column 2"},
  };
  for (const auto& c : cases) {
    JsonReader reader(c.input);
    std::int64_t value = 0;
    auto status = reader.read_i64(value);
    EXPECT_EQ(status.ok() ? std::to_string(value) : json_error_text(status.error()), c.expected)
        << "input: " << c.input;
  }
}

TEST(JsonReader, SkipsAnyWellFormedValueAtAnyDepth) {
  std::string deep = std::string(100000, '[') + std::string(100000, ']') + " ,";
  // 100,000 nested arrays are far past the 128-level parse limit, yet skip_value takes them.
  for (std::string text : {std::string(R"({"a":[1,{"b":null,"c":"\ud83d\ude00"}],"d":-0.5e-3} ,)"), deep}) {
    JsonReader reader(text);
    ASSERT_TRUE(reader.skip_value().ok());
    // skip_whitespace returns the next character, the final ",", so the skip stopped just after
    // the value.
    EXPECT_EQ(reader.skip_whitespace(), text.back());
  }
  struct Case {
    std::string input;
    std::string expected;
  };
  // Skipping words some faults differently from parse_json. "[1,]" gives "expected value" rather
  // than "trailing comma", {"a":1,} gives "key must be a string", and a lone "-" or "1." gives
  // "invalid number" instead of an EOF fault.
  const std::vector<Case> cases = {
      {"[1,]", "expected value at line 1 column 4"},
      {R"({"a":1,})", "key must be a string at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[[1]", "EOF while parsing a list at line 1 column 4"},
      {R"({"a":{})", "EOF while parsing an object at line 1 column 7"},
      {"-", "invalid number at line 1 column 1"},
      {"1.", "invalid number at line 1 column 2"},
      {"\"a", "EOF while parsing a string at line 1 column 2"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {R"({"a":["\u00g0"]})", "invalid escape at line 1 column 12"},
      {"tx", "expected ident at line 1 column 2"},
  };
  for (const auto& c : cases) {
    JsonReader reader(c.input);
    auto status = reader.skip_value();
    ASSERT_FALSE(status.ok()) << c.input;
    EXPECT_EQ(json_error_text(status.error()), c.expected) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace lintavel
