/*
 * Checks the reminder payload readers against both accepted shapes: an object with named fields,
 * or an array with the fields by position. `decode` parses the text, runs one reader, and reduces
 * the result to the record or its error text. Each row therefore pairs an input with either a full
 * record or an exact message. Together the rows fix which fault is reported first, how unknown and
 * duplicate members are treated, and how array length errors are worded.
 */
#include "reminders/payloads/payloads.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace lintavel {
namespace {

// The string alternative holds error text. Comparing variants makes a record where an error was
// expected, or the reverse, fail.
template <typename Record>
using Outcome = std::variant<Record, std::string>;

// Parses the payload text and decodes it with `reader`; the outcome is the record or the fault's text.
template <typename Record>
Outcome<Record> decode(JsonResult<Record> (*reader)(const JsonValue&), std::string_view text) {
  auto value = parse_json(text);
  // Bad test JSON yields a prefixed message that no expected outcome carries, so the row fails
  // visibly.
  if (!value) return "unparsable test input: " + json_error_text(value.error());
  auto record = reader(*value);
  if (record) return std::move(record).value();
  // Reader errors come from in-memory values and must carry no source position.
  EXPECT_FALSE(record.error().has_position());
  return json_error_text(record.error());
}

template <typename Record>
struct Case {
  std::string input;
  Outcome<Record> expected;
};

// Bounds used for the 64-bit trigger fields.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Unknown members are ignored and the last duplicate wins. Members are checked in sorted key
// order, and a present field of the wrong type is reported before any missing field. That is why
// {"title":1,"body":2} reports body's value 2.
TEST(TaskReminderPayload, ObjectAndArrayForms) {
  using P = DesktopTaskReminderPayload;
  const std::vector<Case<P>> cases = {
      {R"({"id":"r","title":"t","body":"b","triggerAt":5})", P{"r", "t", "b", 5}},
      {R"({"x":{"y":[1,2,{"z":null}]},"triggerAt":-1,"body":"","title":"","id":"","Q":1.5})",
       P{"", "", "", -1}},
      {R"({"id":"a","id":"b","title":"t","body":"b","triggerAt":0})", P{"b", "t", "b", 0}},
      {R"({"id":"r","title":"t","body":"b","triggerAt":9223372036854775807})", P{"r", "t", "b", kMax}},
      {R"({"id":"r","title":"t","body":"b","triggerAt":-9223372036854775808})", P{"r", "t", "b", kMin}},
      {R"(["r","t","b",7])", P{"r", "t", "b", 7}},
      {"null", "invalid type: null, expected struct DesktopTaskReminderPayload"},
      {"true", "invalid type: boolean `true`, expected struct DesktopTaskReminderPayload"},
      {"5", "invalid type: integer `5`, expected struct DesktopTaskReminderPayload"},
      {R"("{\"id\":\"r\"}")",
       R"(invalid type: string "{\"id\":\"r\"}", expected struct DesktopTaskReminderPayload)"},
      {"{}", "missing field `id`"},
      {R"({"id":"r","title":"t","body":"b","TriggerAt":5})", "missing field `triggerAt`"},
      {R"({"id":"r","triggerAt":5})", "missing field `title`"},
      {R"({"id":"r","title":5,"body":"b","triggerAt":5})", "invalid type: integer `5`, expected a string"},
      {R"({"id":7})", "invalid type: integer `7`, expected a string"},
      {R"({"title":1,"body":2})", "invalid type: integer `2`, expected a string"},
      {R"({"id":"r","title":"t","body":"b","triggerAt":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"id":"r","title":"t","body":"b","triggerAt":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":"r","title":"t","body":"b","triggerAt":-9223372036854775809})",
       "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
      {R"({"id":"r","title":"t","body":"b","triggerAt":-0})",
       "invalid type: floating point `-0.0`, expected i64"},
      {R"({"id":"r","title":"t","body":"b","triggerAt":1.0})",
       "invalid type: floating point `1.0`, expected i64"},
      {R"({"id":"r","title":"t","body":"b","triggerAt":1e12})",
       "invalid type: floating point `1000000000000.0`, expected i64"},
      {R"({"id":"r","title":"t","body":"b","triggerAt":"5"})", R"(invalid type: string "5", expected i64)"},
      {R"({"id":"r","title":"t","body":"b","triggerAt":null})", "invalid type: null, expected i64"},
      {"[]", "invalid length 0, expected struct DesktopTaskReminderPayload with 4 elements"},
      {R"(["r","t","b"])", "invalid length 3, expected struct DesktopTaskReminderPayload with 4 elements"},
      {"[5]", "invalid type: integer `5`, expected a string"},
      {R"(["r","t","b",5,"extra"])", "invalid length 5, expected fewer elements in array"},
      {R"(["r","t","b",{}])", "invalid type: map, expected i64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(&read_task_reminder_payload, c.input), c.expected) << "input: " << c.input;
  }
  // The expectation text used in the "expected struct ..." messages above.
  EXPECT_EQ(expect_task_reminder_payload(), "struct DesktopTaskReminderPayload");
}

TEST(DailyReminderPayload, ObjectAndArrayForms) {
  using P = DesktopDailyReminderPayload;
  // The daily payload differs in its last field: it must be named "nextTriggerAt", and "triggerAt"
  // does not count.
  const std::vector<Case<P>> cases = {
      {R"({"id":"d","title":"t","body":"b","nextTriggerAt":86400000})", P{"d", "t", "b", 86400000}},
      {R"(["d","t","b",-3])", P{"d", "t", "b", -3}},
      {R"({"id":"d","title":"t","body":"b","triggerAt":1})", "missing field `nextTriggerAt`"},
      {R"({"title":null,"nextTriggerAt":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {"{}", "missing field `id`"},
      {"[[]]", "invalid type: sequence, expected a string"},
      {R"(["d","t","b"])", "invalid length 3, expected struct DesktopDailyReminderPayload with 4 elements"},
      {R"(["d","t","b",1,2,3])", "invalid length 6, expected fewer elements in array"},
      {"1.5", "invalid type: floating point `1.5`, expected struct DesktopDailyReminderPayload"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(&read_daily_reminder_payload, c.input), c.expected) << "input: " << c.input;
  }
  EXPECT_EQ(expect_daily_reminder_payload(), "struct DesktopDailyReminderPayload");
}

TEST(TaskReminderConfigPayload, ObjectAndArrayForms) {
  using P = DesktopTaskReminderConfigPayload;
  // timeAt is optional: null or an absent member gives none, while "" is kept as an empty string.
  // The array form still needs all five slots, even when the last is null.
  const std::vector<Case<P>> cases = {
      {R"({"taskId":"t","enabled":true,"mode":"before","minutesBefore":-5})", P{"t", true, "before", -5, {}}},
      {R"({"taskId":"t","enabled":false,"mode":"","minutesBefore":100000,"timeAt":null})",
       P{"t", false, "", 100000, {}}},
      {R"({"taskId":"t","enabled":false,"mode":"","minutesBefore":0,"timeAt":""})", P{"t", false, "", 0, ""}},
      {R"(["t",true,"m",15,null])", P{"t", true, "m", 15, {}}},
      {R"(["t",true,"m",15,"08:00"])", P{"t", true, "m", 15, "08:00"}},
      {"{}", "missing field `taskId`"},
      {R"({"taskId":"t","enabled":null})", "invalid type: null, expected a boolean"},
      {R"({"taskId":"t","enabled":"true","mode":"m","minutesBefore":1})",
       R"(invalid type: string "true", expected a boolean)"},
      {R"({"taskId":"t","enabled":true,"mode":"m","minutesBefore":1,"timeAt":5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"taskId":5,"timeAt":5})", "invalid type: integer `5`, expected a string"},
      {R"({"taskId":"t","enabled":true,"mode":"m"})", "missing field `minutesBefore`"},
      {R"(["t",true,"m",15])",
       "invalid length 4, expected struct DesktopTaskReminderConfigPayload with 5 elements"},
      {R"(["t",true,"m",15,null,0])", "invalid length 6, expected fewer elements in array"},
      {"\"x\"", R"(invalid type: string "x", expected struct DesktopTaskReminderConfigPayload)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(&read_task_reminder_config_payload, c.input), c.expected) << "input: " << c.input;
  }
  EXPECT_EQ(expect_task_reminder_config_payload(), "struct DesktopTaskReminderConfigPayload");
}

// The object and array readers can be called on an already-typed container, and both forms of the
// same data give equal records.
TEST(TaskReminderConfigPayload, FormReadersTakeTheirOwnKind) {
  auto object = parse_json(R"({"taskId":"t","enabled":true,"mode":"m","minutesBefore":1})");
  auto array = parse_json(R"(["t",true,"m",1,null])");
  ASSERT_TRUE(object.ok() && array.ok());
  // The containers are taken only after both parses are asserted to succeed.
  auto from_object = read_task_reminder_config_payload_object(object->as_object());
  auto from_array = read_task_reminder_config_payload_array(array->as_array());
  ASSERT_TRUE(from_object.ok() && from_array.ok());
  EXPECT_EQ(*from_object, *from_array);
}

}  // namespace
}  // namespace lintavel
