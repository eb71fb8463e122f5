/*
 * Reads and writes the stored reminder records as JSON text, working on a streaming JsonReader
 * rather than on a value tree. Each record kind is described by a shape of keys and member
 * readers; read_record accepts a record either as an object with members in any order or as an
 * array of exactly five values, and the list and map parsers call it once per element. The
 * serializers write only the object form, with keys in shape order, and the top-level parsers end
 * with reader.finish() after the closing bracket.
 */
#include "reminders/records/records.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <utility>

namespace lintavel {
namespace {

// Named in the error when an array-form record ends before its fifth value.
constexpr std::string_view kReminderArrayExpectation = "struct DesktopReminder with 5 elements";
constexpr std::string_view kConfigArrayExpectation = "struct DesktopTaskReminderConfig with 5 elements";

// One member of a record: its JSON key, how its value is read and whether it may be left out.
template <typename Record>
struct Field {
  std::string_view key;
  JsonStatus (*read)(JsonReader&, Record&);
  // False only for the config's timeAt; when absent it stays the empty optional from Record{}.
  bool required;
};

template <typename Record, std::size_t N>
struct RecordShape {
  std::string_view expectation;
  std::string_view array_expectation;
  std::array<Field<Record>, N> fields;
};

// Readers of one member kind into the member `M` of a record.
template <typename Record, std::string Record::*M>
JsonStatus read_text(JsonReader& reader, Record& record) {
  // Each reader template takes a member pointer of one exact type, so a shape entry that pairs a
  // reader with a member of another type does not compile.
  return reader.read_string(record.*M);
}
template <typename Record, bool Record::*M>
JsonStatus read_boolean(JsonReader& reader, Record& record) {
  return reader.read_bool(record.*M);
}
template <typename Record, std::int64_t Record::*M>
JsonStatus read_integer(JsonReader& reader, Record& record) {
  return reader.read_i64(record.*M);
}
template <typename Record, std::optional<std::string> Record::*M>
JsonStatus read_optional_text(JsonReader& reader, Record& record) {
  return reader.read_optional_string(record.*M);
}

using R = DesktopReminder;
constexpr RecordShape<R, 5> kReminderShape{
    "struct DesktopReminder",
    kReminderArrayExpectation,
    {{
        {"id", read_text<R, &R::id>, true},
        {"title", read_text<R, &R::title>, true},
        {"body", read_text<R, &R::body>, true},
        {"triggerAt", read_integer<R, &R::trigger_at>, true},
        {"repeatsDaily", read_boolean<R, &R::repeats_daily>, true},
    }},
};

using C = DesktopTaskReminderConfig;
constexpr RecordShape<C, 5> kConfigShape{
    "struct DesktopTaskReminderConfig",
    kConfigArrayExpectation,
    {{
        {"taskId", read_text<C, &C::task_id>, true},
        {"enabled", read_boolean<C, &C::enabled>, true},
        {"mode", read_text<C, &C::mode>, true},
        {"minutesBefore", read_integer<C, &C::minutes_before>, true},
        {"timeAt", read_optional_text<C, &C::time_at>, false},
    }},
};

// Members in any order; unknown members are checked and dropped; a known one may occur once.
template <typename Record, std::size_t N>
JsonStatus read_record_members(JsonReader& reader, const RecordShape<Record, N>& shape, Record& record) {
  // One flag per field, used both to refuse a repeated key and to find missing required keys at
  // the end.
  std::array<bool, N> seen{};
  bool first = true;
  std::string key;
  for (;;) {
    auto more = reader.next_key(first, key);
    if (!more) return std::move(more).take_error();
    if (!*more) break;
    std::size_t index = 0;
    while (index < N && shape.fields[index].key != key) ++index;
    // A repeat is refused at its key, before its colon or value is read: {"id":"a","id":"b"} fails
    // naming id, while a repeated unknown key is skipped each time because seen has no slot for
    // it.
    if (index < N && seen[index]) return JsonError{duplicate_field_message(shape.fields[index].key)};
    if (auto colon = reader.read_colon(); !colon) return colon;
    // Unknown members still go through skip_value, so a malformed value after an unknown key fails
    // the whole record.
    if (index == N) {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    seen[index] = true;
    if (auto value = shape.fields[index].read(reader, record); !value) return value;
  }
  // Runs only after the object closed without error, and names the first missing required field in
  // shape order.
  for (std::size_t index = 0; index < N; ++index) {
    if (shape.fields[index].required && !seen[index]) {
      return JsonError{missing_field_message(shape.fields[index].key)};
    }
  }
  return {};
}

// Exactly the N member values in declared order.
template <typename Record, std::size_t N>
JsonStatus read_record_elements(JsonReader& reader, const RecordShape<Record, N>& shape, Record& record) {
  bool first = true;
  // Stops after N values and does not look for more; anything that follows is left to the
  // leave_array call in read_record.
  for (std::size_t index = 0; index < N; ++index) {
    auto more = reader.next_element(first);
    if (!more) return std::move(more).take_error();
    // The length reported is the number of values read so far: a reminder array ["a","b"] fails
    // with length 2 against the five-element expectation.
    if (!*more) return JsonError{invalid_length_message(index, shape.array_expectation)};
    if (auto value = shape.fields[index].read(reader, record); !value) return value;
  }
  return {};
}

template <typename Record, std::size_t N>
JsonResult<Record> read_record(JsonReader& reader, const RecordShape<Record, N>& shape) {
  // A negative result means the text ended before any value.
  int c = reader.skip_whitespace();
  if (c < 0) return reader.error_after_peek("EOF while parsing a value");
  // Anything other than an array or an object is a type error naming the record, raised before
  // anything is entered.
  if (c != '[' && c != '{') return reader.invalid_type(shape.expectation);
  const bool array_form = c == '[';
  if (auto entered = array_form ? reader.enter_array() : reader.enter_object(); !entered) {
    return std::move(entered).take_error();
  }
  // Default members leave an omitted timeAt as an empty optional.
  Record record{};
  auto body =
      array_form ? read_record_elements(reader, shape, record) : read_record_members(reader, shape, record);
  // The closing bracket is looked for even after a failure: faults without a position stand behind it.
  auto end = array_form ? reader.leave_array() : reader.leave_object();
  // A fault in the members is reported ahead of a fault in the closing bracket.
  if (!body) return reader.fix_position(std::move(body).take_error());
  if (!end) return std::move(end).take_error();
  return record;
}

void append_i64(std::int64_t value, std::string& out) {
  // 24 bytes hold any int64: the longest, -9223372036854775808, takes 20 characters, so to_chars
  // always has room and result.ptr marks the end of the digits.
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

}  // namespace

std::string_view expect_desktop_reminder() noexcept {
  return kReminderShape.expectation;
}
std::string_view expect_task_reminder_config() noexcept {
  return kConfigShape.expectation;
}

void serialize_desktop_reminder(const DesktopReminder& reminder, std::string& out) {
  // Keys are written with the same spelling as in kReminderShape, so read_desktop_reminder reads
  // the text back; each text field is quoted by append_json_string.
  out += "{\"id\":";
  append_json_string(reminder.id, out);
  out += ",\"title\":";
  append_json_string(reminder.title, out);
  out += ",\"body\":";
  append_json_string(reminder.body, out);
  out += ",\"triggerAt\":";
  append_i64(reminder.trigger_at, out);
  out += ",\"repeatsDaily\":";
  out += reminder.repeats_daily ? "true" : "false";
  out += '}';
}

void serialize_task_reminder_config(const DesktopTaskReminderConfig& config, std::string& out) {
  out += "{\"taskId\":";
  append_json_string(config.task_id, out);
  out += ",\"enabled\":";
  out += config.enabled ? "true" : "false";
  out += ",\"mode\":";
  append_json_string(config.mode, out);
  out += ",\"minutesBefore\":";
  append_i64(config.minutes_before, out);
  out += ",\"timeAt\":";
  if (config.time_at) {
    append_json_string(*config.time_at, out);
  } else {
    // An absent timeAt is written as null rather than left out, so every config carries all five
    // keys.
    out += "null";
  }
  out += '}';
}

JsonResult<DesktopReminder> read_desktop_reminder(JsonReader& reader) {
  return read_record(reader, kReminderShape);
}

JsonResult<DesktopTaskReminderConfig> read_task_reminder_config(JsonReader& reader) {
  return read_record(reader, kConfigShape);
}

// Expects the reader to be just inside an opening bracket; the first bad element ends the list,
// and an empty array gives an empty vector.
JsonResult<std::vector<DesktopReminder>> read_reminder_list(JsonReader& reader) {
  std::vector<DesktopReminder> reminders;
  bool first = true;
  for (;;) {
    auto more = reader.next_element(first);
    if (!more) return std::move(more).take_error();
    if (!*more) break;
    auto reminder = read_desktop_reminder(reader);
    if (!reminder) return std::move(reminder).take_error();
    reminders.push_back(std::move(reminder).value());
  }
  // Consumes the closing bracket here, so callers go straight on to finish.
  if (auto end = reader.leave_array(); !end) return std::move(end).take_error();
  return reminders;
}

JsonResult<std::vector<DesktopReminder>> parse_reminder_list(std::string_view text) {
  JsonReader reader(text);
  int c = reader.skip_whitespace();
  if (c < 0) return reader.error_after_peek("EOF while parsing a value");
  // The text must start with an array; kExpectSequence names that in the type error.
  if (c != '[') return reader.invalid_type(kExpectSequence);
  if (auto entered = reader.enter_array(); !entered) return std::move(entered).take_error();
  auto reminders = read_reminder_list(reader);
  if (!reminders) return reminders;
  // The list is returned only if finish succeeds on what follows the closing bracket.
  if (auto end = reader.finish(); !end) return std::move(end).take_error();
  return reminders;
}

std::string serialize_reminder_list(std::span<const DesktopReminder> reminders) {
  std::string out = "[";
  for (const auto& reminder : reminders) {
    // Writes a comma before every reminder but the first: out holds only "[" until a reminder is
    // written, and each written reminder makes it longer.
    if (out.size() > 1) out += ',';
    serialize_desktop_reminder(reminder, out);
  }
  out += ']';
  return out;
}

// Writes the map's values in its key order; the map keys themselves are not written, only each
// reminder's own fields.
std::string serialize_reminder_list(const std::map<std::string, DesktopReminder>& reminders) {
  std::string out = "[";
  for (const auto& entry : reminders) {
    if (out.size() > 1) out += ',';
    serialize_desktop_reminder(entry.second, out);
  }
  out += ']';
  return out;
}

JsonResult<TaskReminderConfigMap> parse_task_reminder_config_map(std::string_view text) {
  JsonReader reader(text);
  int c = reader.skip_whitespace();
  if (c < 0) return reader.error_after_peek("EOF while parsing a value");
  if (c != '{') return reader.invalid_type(kExpectMap);
  if (auto entered = reader.enter_object(); !entered) return std::move(entered).take_error();
  TaskReminderConfigMap configs;
  // The failure is held back so that the closing brace is still looked for, as in read_record,
  // before the error is returned.
  std::optional<JsonError> failure;
  bool first = true;
  std::string key;
  for (;;) {
    auto more = reader.next_key(first, key);
    if (!more) {
      failure = std::move(more).take_error();
      break;
    }
    if (!*more) break;
    if (auto colon = reader.read_colon(); !colon) {
      failure = std::move(colon).take_error();
      break;
    }
    auto config = read_task_reminder_config(reader);
    if (!config) {
      failure = std::move(config).take_error();
      break;
    }
    // A task id that occurs twice keeps the config read last: {"t":A,"t":B} yields B.
    configs.insert_or_assign(key, std::move(config).value());
  }
  auto end = reader.leave_object();
  // As in read_record, an error inside the members is reported ahead of a failed close.
  if (failure) return reader.fix_position(std::move(*failure));
  if (!end) return std::move(end).take_error();
  if (auto rest = reader.finish(); !rest) return std::move(rest).take_error();
  return configs;
}

// Each entry becomes a quoted task id, a colon and the config object, in the map's iteration
// order.
std::string serialize_task_reminder_config_map(const TaskReminderConfigMap& configs) {
  std::string out = "{";
  for (const auto& [task_id, config] : configs) {
    if (out.size() > 1) out += ',';
    append_json_string(task_id, out);
    out += ':';
    serialize_task_reminder_config(config, out);
  }
  out += '}';
  return out;
}

}  // namespace lintavel
