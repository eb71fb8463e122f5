// JSON text reading (a cursor with exact fault texts and positions), the value tree and the compact writer.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace lintavel {

// ---------------------------------------------------------------------------------------------------------
// Faults

// A failure of the reader: its message and, when known, the line and column at which the reader stopped.
// Line 0 means "no position" (failures found while decoding a JsonValue carry none).
struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  [[nodiscard]] bool has_position() const noexcept { return line != 0; }
  bool operator==(const JsonError&) const = default;
};

// The message, followed by " at line L column C" when the position is known.
[[nodiscard]] std::string json_error_text(const JsonError& error);

// A value or a JsonError.
template <typename T>
class [[nodiscard]] JsonResult {
 public:
  using value_type = T;

  JsonResult(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  JsonResult(JsonError error)                                // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, std::move(error)) {}

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  [[nodiscard]] const JsonError& error() const { return std::get<1>(state_); }
  [[nodiscard]] JsonError take_error() && { return std::get<1>(std::move(state_)); }

  // The same outcome as a Result whose error is the display text (json_error_text).
  [[nodiscard]] Result<T> to_result() && {
    if (ok()) return std::get<0>(std::move(state_));
    return make_error(json_error_text(std::get<1>(state_)));
  }

 private:
  std::variant<T, JsonError> state_;
};

template <>
class [[nodiscard]] JsonResult<void> {
 public:
  using value_type = void;

  JsonResult() = default;
  JsonResult(JsonError error)
      : error_(std::move(error)), failed_(true) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return ok(); }
  [[nodiscard]] const JsonError& error() const { return error_; }
  [[nodiscard]] JsonError take_error() && { return std::move(error_); }
  [[nodiscard]] Status to_result() && {
    if (ok()) return {};
    return make_error(json_error_text(error_));
  }

 private:
  JsonError error_;
  bool failed_ = false;
};

using JsonStatus = JsonResult<void>;

// ---------------------------------------------------------------------------------------------------------
// Value tree

class JsonValue;
struct JsonMember;

using JsonArray = std::vector<JsonValue>;

// Members in ascending byte order of key, one member per key.
class JsonObject {
 public:
  using const_iterator = std::vector<JsonMember>::const_iterator;

  // Special members are defined below JsonMember, where the member type is complete.
  JsonObject() noexcept;
  JsonObject(const JsonObject& other);
  JsonObject(JsonObject&& other) noexcept;
  JsonObject& operator=(const JsonObject& other);
  JsonObject& operator=(JsonObject&& other) noexcept;
  ~JsonObject();

  // The value under `key`, or null when there is none.
  [[nodiscard]] const JsonValue* find(std::string_view key) const;
  [[nodiscard]] JsonValue* find(std::string_view key);
  [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Sets the member `key`, replacing an earlier value under the same key.
  JsonValue& insert_or_assign(std::string key, JsonValue value);
  // An object of the given members put in key order; of members with equal keys the last one is kept.
  [[nodiscard]] static JsonObject from_members(std::vector<JsonMember> members);

  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] bool empty() const noexcept;
  [[nodiscard]] const_iterator begin() const noexcept;
  [[nodiscard]] const_iterator end() const noexcept;

  bool operator==(const JsonObject& other) const;

 private:
  std::vector<JsonMember> members_;
};

enum class JsonKind : std::uint8_t {
  null,
  boolean,
  unsigned_integer,  // 0 to 18446744073709551615
  negative_integer,  // -1 to -9223372036854775808
  floating,          // any other number, "-0" and literals with a fraction or an exponent
  string,
  array,
  object,
};

class JsonValue {
 public:
  JsonValue() noexcept = default;
  JsonValue(std::nullptr_t) noexcept {}             // NOLINT(google-explicit-constructor)
  JsonValue(bool value) noexcept : data_(value) {}  // NOLINT(google-explicit-constructor)
  template <std::integral I>
  requires(!std::same_as<I, bool>) JsonValue(I value)
  noexcept {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<I>) {
      if (value < 0) {
        data_ = static_cast<std::int64_t>(value);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(value);
  }
  JsonValue(double value) noexcept : data_(value) {}                  // NOLINT(google-explicit-constructor)
  JsonValue(std::string value) noexcept : data_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  JsonValue(std::string_view value) : data_(std::string(value)) {}    // NOLINT(google-explicit-constructor)
  JsonValue(const char* value) : data_(std::string(value)) {}         // NOLINT(google-explicit-constructor)
  JsonValue(JsonArray value) noexcept : data_(std::move(value)) {}    // NOLINT(google-explicit-constructor)
  JsonValue(JsonObject value) noexcept : data_(std::move(value)) {}   // NOLINT(google-explicit-constructor)

  [[nodiscard]] JsonKind kind() const noexcept { return static_cast<JsonKind>(data_.index()); }
  [[nodiscard]] bool is_null() const noexcept { return kind() == JsonKind::null; }
  [[nodiscard]] bool is_bool() const noexcept { return kind() == JsonKind::boolean; }
  [[nodiscard]] bool is_number() const noexcept {
    return kind() == JsonKind::unsigned_integer || kind() == JsonKind::negative_integer ||
           kind() == JsonKind::floating;
  }
  [[nodiscard]] bool is_unsigned_integer() const noexcept { return kind() == JsonKind::unsigned_integer; }
  [[nodiscard]] bool is_negative_integer() const noexcept { return kind() == JsonKind::negative_integer; }
  [[nodiscard]] bool is_double() const noexcept { return kind() == JsonKind::floating; }
  [[nodiscard]] bool is_string() const noexcept { return kind() == JsonKind::string; }
  [[nodiscard]] bool is_array() const noexcept { return kind() == JsonKind::array; }
  [[nodiscard]] bool is_object() const noexcept { return kind() == JsonKind::object; }

  // Accessors of the held kind; calling one for another kind is a programming fault.
  [[nodiscard]] bool as_bool() const { return std::get<bool>(data_); }
  [[nodiscard]] std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  [[nodiscard]] std::int64_t as_negative() const { return std::get<std::int64_t>(data_); }
  [[nodiscard]] double as_double() const { return std::get<double>(data_); }
  [[nodiscard]] const std::string& as_string() const { return std::get<std::string>(data_); }
  [[nodiscard]] std::string& as_string() { return std::get<std::string>(data_); }
  [[nodiscard]] const JsonArray& as_array() const { return std::get<JsonArray>(data_); }
  [[nodiscard]] JsonArray& as_array() { return std::get<JsonArray>(data_); }
  [[nodiscard]] const JsonObject& as_object() const { return std::get<JsonObject>(data_); }
  [[nodiscard]] JsonObject& as_object() { return std::get<JsonObject>(data_); }

  // The member `key` of an object; null when this is no object or has no such member.
  [[nodiscard]] const JsonValue* find(std::string_view key) const;

  bool operator==(const JsonValue& other) const = default;

 private:
  // Order matches JsonKind.
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, JsonArray, JsonObject>
      data_;
};

struct JsonMember {
  std::string key;
  JsonValue value;
  bool operator==(const JsonMember&) const = default;
};

inline JsonObject::JsonObject() noexcept = default;
inline JsonObject::JsonObject(const JsonObject& other) = default;
inline JsonObject::JsonObject(JsonObject&& other) noexcept = default;
inline JsonObject& JsonObject::operator=(const JsonObject& other) = default;
inline JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
inline JsonObject::~JsonObject() = default;

// ---------------------------------------------------------------------------------------------------------
// Wording of values in "invalid type" and "invalid value" messages

// The shortest text that reads back as the same double: plain decimal for zero and magnitudes in
// [0.00001, 1e16) with ".0" after whole values (1000.0, -0.0, 0.25), otherwise exponent form with an
// explicit sign (1e+16, 1.5e+20, 1e-6).
[[nodiscard]] std::string format_double(double value);

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"a\"", "sequence", "map".
[[nodiscard]] std::string json_value_wording(const JsonValue& value);
// The same for the string kind without building a JsonValue.
[[nodiscard]] std::string json_string_wording(std::string_view text);

// "invalid type: W, expected E"
[[nodiscard]] std::string invalid_type_message(const JsonValue& found, std::string_view expected);
// "invalid value: W, expected E"
[[nodiscard]] std::string invalid_value_message(const JsonValue& found, std::string_view expected);
// "invalid length N, expected E"
[[nodiscard]] std::string invalid_length_message(std::size_t length, std::string_view expected);
// "missing field `NAME`"
[[nodiscard]] std::string missing_field_message(std::string_view name);
// "duplicate field `NAME`"
[[nodiscard]] std::string duplicate_field_message(std::string_view name);

// Expectation texts of the scalar kinds.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBool = "a boolean";
inline constexpr std::string_view kExpectI64 = "i64";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectMap = "a map";
// The expectation of an array that had more elements than a record takes.
inline constexpr std::string_view kExpectFewerElements = "fewer elements in array";

// Decoding of one JsonValue as a field kind; failures carry no position.
[[nodiscard]] JsonResult<std::string> decode_string(const JsonValue& value);
[[nodiscard]] JsonResult<bool> decode_bool(const JsonValue& value);
// Unsigned up to 9223372036854775807 or negative integer; a larger unsigned is an invalid value, a double
// or any other kind an invalid type ("i64").
[[nodiscard]] JsonResult<std::int64_t> decode_i64(const JsonValue& value);
// Null gives no value; otherwise as decode_string.
[[nodiscard]] JsonResult<std::optional<std::string>> decode_optional_string(const JsonValue& value);

// ---------------------------------------------------------------------------------------------------------
// Reader

// A cursor over one whole UTF-8 text (the text must outlive the reader). Every fault carries the position
// at which the reader stopped. The typed reads (read_string, read_bool, ...) skip white space first and
// turn a value of another kind into the "invalid type" fault with the given expectation.
class JsonReader {
 public:
  // Arrays and objects nest fewer than this many levels deep: the opening bracket or brace that would
  // make it this many fails with "recursion limit exceeded" (skip_value is not limited).
  static constexpr int kMaxDepth = 128;

  explicit JsonReader(std::string_view text) noexcept : text_(text) {}

  [[nodiscard]] std::string_view text() const noexcept { return text_; }
  [[nodiscard]] std::size_t position() const noexcept { return pos_; }
  [[nodiscard]] bool at_end() const noexcept { return pos_ >= text_.size(); }
  // The byte at the cursor, or -1 at the end.
  [[nodiscard]] int peek() const noexcept {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
  }
  void advance() noexcept { ++pos_; }
  // Skips space, tab, line feed and carriage return; returns the byte then at the cursor, or -1.
  int skip_whitespace() noexcept;

  // Faults positioned at the cursor (`error_here`) or just after the byte at the cursor (`error_after_peek`).
  [[nodiscard]] JsonError error_here(std::string message) const;
  [[nodiscard]] JsonError error_after_peek(std::string message) const;
  [[nodiscard]] JsonError error_at(std::size_t offset, std::string message) const;
  // Gives a fault without a position the cursor's position; one with a position is kept.
  [[nodiscard]] JsonError fix_position(JsonError error) const;

  // Any value, white space before it skipped.
  [[nodiscard]] JsonResult<JsonValue> read_value();
  // Checks and passes over any value without building it; nesting depth is not limited here.
  [[nodiscard]] JsonStatus skip_value();

  // A string whose opening quote is at the cursor; escapes resolved, UTF-8 checked. `out` is replaced.
  [[nodiscard]] JsonStatus read_string_token(std::string& out);
  // A number whose first byte ('-' or a digit) is at the cursor, as one of the three number kinds.
  [[nodiscard]] JsonResult<JsonValue> read_number_token();

  // Typed reads: white space, then a value of the kind, else the fault ("EOF while parsing a value" at
  // the end, the invalid-type fault for another kind, the invalid-value fault for an i64 out of range).
  [[nodiscard]] JsonStatus read_string(std::string& out);
  [[nodiscard]] JsonStatus read_bool(bool& out);
  [[nodiscard]] JsonStatus read_i64(std::int64_t& out);
  [[nodiscard]] JsonStatus read_optional_string(std::optional<std::string>& out);

  // The fault for a value of another kind than `expected` standing at the cursor (white space skipped):
  // a scalar is read first (its own syntax faults win) and the fault stands just after it; an array or an
  // object is not entered and the fault stands just before it.
  [[nodiscard]] JsonError invalid_type(std::string_view expected);

  // Arrays and objects, walked element by element:
  //   enter_array / enter_object: the bracket or brace at the cursor is consumed (depth is checked);
  //   next_element / next_key: true when another element or member follows (for objects the key is read
  //     into `key` and the cursor stands behind it), false at the closing bracket or brace, which stays;
  //   read_colon: the colon between a key and its value;
  //   leave_array / leave_object: the closing bracket or brace; a comma before it is "trailing comma",
  //     anything else "trailing characters". Call it also after a failed walk (its own fault then is
  //     dropped) so the cursor stands where a fault without position is reported.
  [[nodiscard]] JsonStatus enter_array();
  [[nodiscard]] JsonStatus enter_object();
  [[nodiscard]] JsonResult<bool> next_element(bool& first);
  [[nodiscard]] JsonResult<bool> next_key(bool& first, std::string& key);
  [[nodiscard]] JsonStatus read_colon();
  [[nodiscard]] JsonStatus leave_array();
  [[nodiscard]] JsonStatus leave_object();

  // After a whole value: only white space may follow ("trailing characters").
  [[nodiscard]] JsonStatus finish();

 private:
  [[nodiscard]] JsonStatus read_ident(std::string_view rest);
  [[nodiscard]] JsonStatus scan_number(bool skipping, JsonValue* out);
  [[nodiscard]] JsonStatus skip_string_token();
  [[nodiscard]] JsonResult<int> before_entry(bool& first, char close, std::string_view comma_or_end,
                                             std::string_view eof);
  [[nodiscard]] JsonResult<JsonValue> read_value_at_depth();

  std::string_view text_;
  std::size_t pos_ = 0;
  int remaining_depth_ = kMaxDepth;
  // Elements and members of the containers being read, innermost last; each finished container takes
  // its own off the end, so a value tree costs one allocation per container.
  std::vector<JsonValue> pending_elements_;
  std::vector<JsonMember> pending_members_;
};

// The whole text as one value; after it only white space may follow.
[[nodiscard]] JsonResult<JsonValue> parse_json(std::string_view text);

// ---------------------------------------------------------------------------------------------------------
// Writer

// Appends `text` as a JSON string: \" \\ \b \t \n \f \r, other control characters as \u00XX (lower-case
// hexadecimal), every other byte unchanged.
void append_json_string(std::string_view text, std::string& out);
// Appends the value with no white space; object members in key order; a double that is not finite as null.
void append_compact_json(const JsonValue& value, std::string& out);
[[nodiscard]] std::string to_compact_json(const JsonValue& value);

}  // namespace lintavel
