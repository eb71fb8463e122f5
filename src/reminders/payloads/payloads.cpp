/*
 * Decodes the three reminder command payloads from an already parsed JSON value tree. Each record
 * kind is described once by a constant shape: its expectation texts and a table of fields, each
 * with a key, a take function that decodes one value into one member, and a required flag.
 * read_value picks the object or array reader by the value's kind, and both readers walk the same
 * field table, so a change to a shape applies to both forms.
 */
#include "reminders/payloads/payloads.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace lintavel {
namespace {

// One field of a payload: its JSON key, how a value is taken into the record and whether it may be absent.
template <typename Record>
struct Field {
  std::string_view key;
  // Returns the decoder's error and leaves the member as it was; both readers stop at the first
  // failure.
  JsonStatus (*take)(const JsonValue&, Record&);
  // False only for the config's timeAt; an absent optional field keeps the value Record{} gave it,
  // so time_at stays empty.
  bool required;
};

template <typename Record, std::size_t N>
struct PayloadShape {
  std::string_view expectation;
  // Used in the length error of the array form when the array is too short.
  std::string_view array_expectation;
  // A field's index is both its array position and its slot in read_object's seen array.
  std::array<Field<Record>, N> fields;  // in position order
};

// Takes a value of one field kind into the member `M` of a record.
template <typename Record, auto M, auto decode>
JsonStatus take(const JsonValue& value, Record& record) {
  // On failure the decoder's own error is moved out unchanged, so the message names the decoder's
  // complaint, not the field.
  auto decoded = decode(value);
  if (!decoded) return std::move(decoded).take_error();
  record.*M = std::move(decoded).value();
  return {};
}

using T = DesktopTaskReminderPayload;
constexpr PayloadShape<T, 4> kTaskShape{
    "struct DesktopTaskReminderPayload",
    "struct DesktopTaskReminderPayload with 4 elements",
    {{
        {"id", take<T, &T::id, decode_string>, true},
        {"title", take<T, &T::title, decode_string>, true},
        {"body", take<T, &T::body, decode_string>, true},
        {"triggerAt", take<T, &T::trigger_at, decode_i64>, true},
    }},
};

using D = DesktopDailyReminderPayload;
constexpr PayloadShape<D, 4> kDailyShape{
    "struct DesktopDailyReminderPayload",
    "struct DesktopDailyReminderPayload with 4 elements",
    {{
        {"id", take<D, &D::id, decode_string>, true},
        {"title", take<D, &D::title, decode_string>, true},
        {"body", take<D, &D::body, decode_string>, true},
        {"nextTriggerAt", take<D, &D::next_trigger_at, decode_i64>, true},
    }},
};

using C = DesktopTaskReminderConfigPayload;
constexpr PayloadShape<C, 5> kConfigShape{
    "struct DesktopTaskReminderConfigPayload",
    "struct DesktopTaskReminderConfigPayload with 5 elements",
    {{
        {"taskId", take<C, &C::task_id, decode_string>, true},
        {"enabled", take<C, &C::enabled, decode_bool>, true},
        {"mode", take<C, &C::mode, decode_string>, true},
        {"minutesBefore", take<C, &C::minutes_before, decode_i64>, true},
        {"timeAt", take<C, &C::time_at, decode_optional_string>, false},
    }},
};

// Members come in ascending key order (the object keeps them so); the first wrong value ends the read
// before missing keys are looked for.
template <typename Record, std::size_t N>
JsonResult<Record> read_object(const JsonObject& object, const PayloadShape<Record, N>& shape) {
  // Starting from default members means an omitted optional field needs no work.
  Record record{};
  std::array<bool, N> seen{};
  for (const auto& member : object) {
    // A key that matches no field falls through this loop untouched, so unknown members are
    // ignored without being decoded.
    for (std::size_t index = 0; index < N; ++index) {
      if (shape.fields[index].key != member.key) continue;
      if (auto taken = shape.fields[index].take(member.value, record); !taken)
        return std::move(taken).take_error();
      seen[index] = true;
      break;
    }
  }
  // Names the first missing required field in shape order: a task object holding only id lacks
  // title, body and triggerAt, and title is reported.
  for (std::size_t index = 0; index < N; ++index) {
    if (shape.fields[index].required && !seen[index]) {
      return JsonError{missing_field_message(shape.fields[index].key)};
    }
  }
  return record;
}

// Fields by position; a wrong element is reported before a missing one, an overlong array last.
template <typename Record, std::size_t N>
JsonResult<Record> read_array(const JsonArray& array, const PayloadShape<Record, N>& shape) {
  Record record{};
  for (std::size_t index = 0; index < N; ++index) {
    // A short array fails when the index reaches its size, after its elements were decoded: a
    // two-element task array reports length 2 against the four-element expectation, unless one of
    // those two was already wrong.
    if (index >= array.size())
      return JsonError{invalid_length_message(array.size(), shape.array_expectation)};
    if (auto taken = shape.fields[index].take(array[index], record); !taken)
      return std::move(taken).take_error();
  }
  // Only an array whose first N elements all decoded gets here: a five-element task array reports
  // length 5, expecting fewer elements.
  if (array.size() > N) return JsonError{invalid_length_message(array.size(), kExpectFewerElements)};
  return record;
}

template <typename Record, std::size_t N>
JsonResult<Record> read_value(const JsonValue& value, const PayloadShape<Record, N>& shape) {
  if (value.is_object()) return read_object(value.as_object(), shape);
  if (value.is_array()) return read_array(value.as_array(), shape);
  // Strings, numbers, booleans and null all end here as a type error naming the record's
  // expectation text.
  return JsonError{invalid_type_message(value, shape.expectation)};
}

}  // namespace

// The expectation texts are read from the shapes, so they match what the readers put in their
// errors.
std::string_view expect_task_reminder_payload() noexcept {
  return kTaskShape.expectation;
}
std::string_view expect_daily_reminder_payload() noexcept {
  return kDailyShape.expectation;
}
std::string_view expect_task_reminder_config_payload() noexcept {
  return kConfigShape.expectation;
}

// Each public reader binds one shape to the generic reader, so the three record kinds behave the
// same way.
JsonResult<DesktopTaskReminderPayload> read_task_reminder_payload_object(const JsonObject& object) {
  return read_object(object, kTaskShape);
}
JsonResult<DesktopTaskReminderPayload> read_task_reminder_payload_array(const JsonArray& array) {
  return read_array(array, kTaskShape);
}
JsonResult<DesktopDailyReminderPayload> read_daily_reminder_payload_object(const JsonObject& object) {
  return read_object(object, kDailyShape);
}
JsonResult<DesktopDailyReminderPayload> read_daily_reminder_payload_array(const JsonArray& array) {
  return read_array(array, kDailyShape);
}
JsonResult<DesktopTaskReminderConfigPayload> read_task_reminder_config_payload_object(
    const JsonObject& object) {
  return read_object(object, kConfigShape);
}
JsonResult<DesktopTaskReminderConfigPayload> read_task_reminder_config_payload_array(const JsonArray& array) {
  return read_array(array, kConfigShape);
}

JsonResult<DesktopTaskReminderPayload> read_task_reminder_payload(const JsonValue& value) {
  return read_value(value, kTaskShape);
}
JsonResult<DesktopDailyReminderPayload> read_daily_reminder_payload(const JsonValue& value) {
  return read_value(value, kDailyShape);
}
JsonResult<DesktopTaskReminderConfigPayload> read_task_reminder_config_payload(const JsonValue& value) {
  return read_value(value, kConfigShape);
}

}  // namespace lintavel
