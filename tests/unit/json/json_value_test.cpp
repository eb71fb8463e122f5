/*
 * Checks the JSON value layer from parsing through writing and decoding. Parsed text keeps integer
 * kinds apart from doubles. Objects collapse duplicate keys and sort their members by byte. The
 * writer escapes only what JSON requires. The wording and decode helpers produce exact error
 * messages. Most cases go through `parsed`, which turns a parse failure into a test failure plus a
 * null value, so the later expectations in a test still run.
 */
#include "base/json/json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lintavel {
namespace {

// Returns the parsed value, or a default (null) JsonValue when parsing fails. The failure is
// recorded with the input and error text, and `json_error_text` is reached only on the error
// branch.
JsonValue parsed(std::string_view text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << text << ": " << (value.ok() ? "" : json_error_text(value.error()));
  return value.ok() ? std::move(value).value() : JsonValue();
}

// An integer that fits uint64 reads back unsigned, and a negative that fits int64 reads back
// signed. Anything outside those ranges, and any fraction or exponent, becomes a double.
TEST(JsonValue, NumbersKeepTheirKind) {
  EXPECT_EQ(parsed("0").as_unsigned(), 0u);
  EXPECT_EQ(parsed("18446744073709551615").as_unsigned(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parsed("-1").as_negative(), -1);
  EXPECT_EQ(parsed("-9223372036854775808").as_negative(), std::numeric_limits<std::int64_t>::min());

  struct Case {
    std::string input;
    double value;
  };
  // The first two inputs are one past uint64 max and one below int64 min, so both fall to doubles.
  // 1e-400 underflows to 0, and 0e99999999999 has an exponent far too large for any integer type,
  // yet it must still parse as zero.
  const std::vector<Case> doubles = {
      {"18446744073709551616", 18446744073709551616.0},
      {"-9223372036854775809", -9223372036854775808.0},
      {"-18446744073709551615", -18446744073709551615.0},
      {"1.0", 1.0},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"-12.75e+1", -127.5},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.1", 0.1},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"1e-400", 0.0},
      {"0e99999999999", 0.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const auto& c : doubles) {
    JsonValue v = parsed(c.input);
    ASSERT_TRUE(v.is_double()) << c.input;
    EXPECT_EQ(v.as_double(), c.value) << c.input;
  }
  // Negative zero has no integer form, so "-0" becomes a double that keeps its sign, as does a
  // negative value that underflows.
  for (const char* negative_zero : {"-0", "-0.0", "-1e-400"}) {
    JsonValue v = parsed(negative_zero);
    ASSERT_TRUE(v.is_double()) << negative_zero;
    // The `== 0` check alone would also pass for +0.0, so the sign bit is checked as well.
    EXPECT_TRUE(v.as_double() == 0 && std::signbit(v.as_double())) << negative_zero;
  }
}

TEST(JsonValue, ObjectsKeepOneMemberPerKeyInByteOrder) {
  // The duplicate "b" keeps its later value 5. Order is by raw bytes: "Z" sorts before the
  // lowercase keys, "a" sorts before "ab", and the two-byte key starting with 0xC3 sorts last.
  JsonValue v = parsed(R"({"b":1,"\u00e9":2,"ab":3,"a":4,"b":5,"Z":6})");
  std::vector<std::string> keys;
  for (const auto& member : v.as_object()) keys.push_back(member.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Z", "a", "ab", "b", "\xc3\xa9"}));
  ASSERT_NE(v.find("b"), nullptr);
  EXPECT_EQ(v.find("b")->as_unsigned(), 5u);
  // Lookup is case-sensitive, and `find` on a non-object gives nullptr instead of failing.
  EXPECT_EQ(v.find("B"), nullptr);
  EXPECT_EQ(parsed("[1]").find("b"), nullptr);

  // Large objects take another sorting path; the last of equal keys still wins.
  std::string large = "{";
  // Counting down from 39 writes each key k0..k19 twice, first with i+20 and then with i. Keeping
  // the later value means k0 maps to 0 and k19 to 19.
  for (int i = 39; i >= 0; --i) large += "\"k" + std::to_string(i % 20) + "\":" + std::to_string(i) + ",";
  // Replaces the trailing comma with the closing brace.
  large.back() = '}';
  JsonValue many = parsed(large);
  ASSERT_EQ(many.as_object().size(), 20u);
  EXPECT_EQ(many.find("k0")->as_unsigned(), 0u);
  EXPECT_EQ(many.find("k19")->as_unsigned(), 19u);
  EXPECT_TRUE(std::is_sorted(many.as_object().begin(), many.as_object().end(),
                             [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; }));

  JsonObject built;
  built.insert_or_assign("y", 1);
  built.insert_or_assign("x", "two");
  // Assigning to "y" again replaces its value rather than adding a member. The output lists "x"
  // first even though it was inserted second.
  built.insert_or_assign("y", nullptr);
  EXPECT_EQ(to_compact_json(JsonValue(built)), R"({"x":"two","y":null})");
}

TEST(JsonValue, StringEscapesAreResolved) {
  EXPECT_EQ(parsed(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u062f\ud83d\ude00")").as_string(),
            "\"\\/\b\f\n\r\t"
            "A\xc3\xa9\xd8\xaf\xf0\x9f\x98\x80");
  // Raw multibyte UTF-8 passes through unchanged.
  EXPECT_EQ(parsed("\"\xd9\x84\xdb\x8c\xd9\x86\"").as_string(), "\xd9\x84\xdb\x8c\xd9\x86");
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  std::string out;
  // The length 14 is given explicitly so the embedded NUL is not cut off.
  append_json_string(std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f\0\xd8\xaf", 14), out);
  EXPECT_EQ(out, std::string(R"("\"\\/\b\f\n\r\t\u0001\u001f)") + "\x7f" + R"(\u0000)" + "\xd8\xaf\"");
}

TEST(JsonWriter, CompactFormRoundTrips) {
  // Whitespace, member order and the spelling of numbers all differ from the compact form.
  const std::string text =
      R"( { "b" : [ 1 , -2 , 1.5 , 1e300, -0.0, true , null , "x\"\\\n\u0001" ] , "a" : { } } )";
  std::string compact = to_compact_json(parsed(text));
  // 1e300 comes out as 1e+300, -0.0 keeps its sign, and keys come out sorted.
  EXPECT_EQ(compact, R"({"a":{},"b":[1,-2,1.5,1e+300,-0.0,true,null,"x\"\\\n\u0001"]})");
  // Round-tripping compares values, so differences in layout do not matter.
  EXPECT_EQ(parsed(compact), parsed(text));
  // NaN has no JSON form and is written as null.
  EXPECT_EQ(to_compact_json(JsonValue(std::nan(""))), "null");
}

// Whole numbers below 1e16 gain ".0" so they read back as doubles. From 1e16 up, and below
// 0.00001, exponent form is used. Positive exponents carry "+" and negative ones carry no padding.
TEST(JsonWording, DoublesUseTheShortestRoundTripLayout) {
  struct Case {
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1000.0, "1000.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {0.25, "0.25"},
      {0.00001, "0.00001"},
      {12.75, "12.75"},
      {1e16, "1e+16"},
      {1.5e20, "1.5e+20"},
      {1e-6, "1e-6"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {9999999999999998.0, "9999999999999998.0"},
      {123456789.125, "123456789.125"},
      {0.000012345, "0.000012345"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-2.5e-7, "-2.5e-7"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_double(c.value), c.text) << c.text;
}

TEST(JsonWording, NamesEachKindOfValue) {
  struct Case {
    JsonValue value;
    std::string wording;
  };
  const std::vector<Case> cases = {
      {JsonValue(), "null"},
      {JsonValue(true), "boolean `true`"},
      {JsonValue(false), "boolean `false`"},
      {JsonValue(5), "integer `5`"},
      {JsonValue(-5), "integer `-5`"},
      {JsonValue(std::numeric_limits<std::uint64_t>::max()), "integer `18446744073709551615`"},
      {JsonValue(1.5), "floating point `1.5`"},
      {JsonValue(1e16), "floating point `1e+16`"},
      {JsonValue("say \"hi\" \\ now"), R"(string "say \"hi\" \\ now")"},
      {JsonValue("a\nb\t\x01"), R"(string "a\nb\t\u{1}")"},
      {JsonValue("\xd8\xaf"), "string \"\xd8\xaf\""},
      {JsonValue(JsonArray{}), "sequence"},
      {JsonValue(JsonObject{}), "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_value_wording(c.value), c.wording);

  EXPECT_EQ(invalid_type_message(JsonValue(), "a string"), "invalid type: null, expected a string");
  // 9223372036854775808 is one past int64 max, so it is reported as a wrong value, not a wrong
  // type.
  EXPECT_EQ(invalid_value_message(JsonValue(9223372036854775808ull), "i64"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(invalid_length_message(3, "struct X with 4 elements"),
            "invalid length 3, expected struct X with 4 elements");
}

// `decode_i64` accepts unsigned values up to int64 max. Any double is a type error, even a whole
// one: 1e12 is worded `1000000000000.0`.
TEST(JsonDecode, FieldKinds) {
  EXPECT_EQ(*decode_i64(parsed("9223372036854775807")), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(*decode_i64(parsed("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(decode_i64(parsed("9223372036854775808")).error().message,
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(decode_i64(parsed("1e12")).error().message,
            "invalid type: floating point `1000000000000.0`, expected i64");
  EXPECT_EQ(decode_i64(parsed("\"7\"")).error().message, R"(invalid type: string "7", expected i64)");
  // Errors from decoding an in-memory value carry no source position.
  EXPECT_FALSE(decode_i64(parsed("null")).error().has_position());

  EXPECT_EQ(*decode_string(parsed("\"\"")), "");
  EXPECT_EQ(decode_string(parsed("5")).error().message, "invalid type: integer `5`, expected a string");
  EXPECT_EQ(*decode_bool(parsed("false")), false);
  EXPECT_EQ(decode_bool(parsed("\"true\"")).error().message,
            R"(invalid type: string "true", expected a boolean)");
  // Null decodes to nullopt, while a non-null non-string is worded as expecting a string.
  EXPECT_EQ(*decode_optional_string(parsed("null")), std::nullopt);
  EXPECT_EQ(*decode_optional_string(parsed("\"x\"")), "x");
  EXPECT_EQ(decode_optional_string(parsed("[]")).error().message,
            "invalid type: sequence, expected a string");
}

}  // namespace
}  // namespace lintavel
