/*
 * Tests the JSON records of the reminder store: lists of DesktopReminder, a single
 * DesktopTaskReminderConfig, and a map from task id to config. A record is read either as an
 * object, with members in any order and unknown members skipped, or as an array of its members in
 * declared order. Every fault must match a fixed message with a 1-based line and column, and
 * writing then reading must give back equal records.
 */
#include "reminders/records/records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace lintavel {
namespace {

// A record, or the display text of the fault.
template <typename Record>
using Outcome = std::variant<Record, std::string>;

// Turns a result into the variant, so expected records and expected fault texts compare with a
// single EXPECT_EQ; a failure keeps only its display text.
template <typename Record>
Outcome<Record> outcome(JsonResult<Record> result) {
  if (result) return std::move(result).value();
  return json_error_text(result.error());
}

// Reads from an exact-size copy so sanitizers catch reads past the end.
Outcome<std::vector<DesktopReminder>> list_from(std::string_view text) {
  std::vector<char> exact(text.begin(), text.end());
  return outcome(parse_reminder_list(std::string_view(exact.data(), exact.size())));
}

// Title "t" and body "b" match the members used throughout the JSON inputs below.
DesktopReminder reminder(std::string id, std::int64_t trigger_at, bool daily = false) {
  return DesktopReminder{std::move(id), "t", "b", trigger_at, daily};
}

// The two ends of the 64-bit range, which must be read and written without loss.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct ListCase {
  std::string input;
  Outcome<std::vector<DesktopReminder>> expected;
};

// Number rules these cases fix: a fraction, an exponent or a minus zero makes a float, reported by
// its value ("1e3" as 1000.0); a leading plus or zero is refused; one past the int64 maximum is an
// invalid value, not a wrong type. Unknown members may repeat, but a known member given twice is a
// duplicate even when no value follows.
TEST(ReminderList, ReadsRecordsOrReportsTheFirstFault) {
  const std::string full = R"("id":"a","title":"t","body":"b","triggerAt":1,"repeatsDaily":false)";
  // The column counts the characters read when the fault is found, usually ending on the offending
  // value: full is 66 characters, so "[{" + full + "}," runs out at column 70, and a "]" after
  // that comma sits at 71. A missing field is reported at the closing brace, for "[{}]" at column
  // 3.
  const std::vector<ListCase> cases = {
      {"[]", std::vector<DesktopReminder>{}},
      {" [ ] \n", std::vector<DesktopReminder>{}},
      {"[{" + full + "}]", std::vector{reminder("a", 1)}},
      // Any member order, unknown members of any shape (repeated too), escaped names.
      {R"([{"x":{"y":[1,{"z":null}]},"repeatsDaily":true,"triggerAt":-1,"body":"b","ID":5,"title":"t",)"
       R"("\u0069d":"c","x":"again"}])",
       std::vector{reminder("c", -1, true)}},
      {R"([["a","t","b",0,false] , ["a","t","b",9223372036854775807,true]])",
       std::vector{reminder("a", 0), reminder("a", kMax, true)}},
      {R"([["z","t","b",-9223372036854775808,false]])", std::vector{reminder("z", kMin)}},
      // Faults of the list itself.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
      {"5", "invalid type: integer `5`, expected a sequence at line 1 column 1"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[{" + full + "},", "EOF while parsing a value at line 1 column 70"},
      {"[{" + full + "},]", "trailing comma at line 1 column 71"},
      {"[{" + full + "} {", "expected `,` or `]` at line 1 column 71"},
      {"[5]", "invalid type: integer `5`, expected struct DesktopReminder at line 1 column 2"},
      {"[true]", "invalid type: boolean `true`, expected struct DesktopReminder at line 1 column 5"},
      {"[tru]", "expected ident at line 1 column 5"},
      // Object form.
      {R"([{"id":"a"}])", "missing field `title` at line 1 column 11"},
      {R"([{"id":5}])", "invalid type: integer `5`, expected a string at line 1 column 8"},
      {R"([{"other":"\u0q00"}])", "invalid escape at line 1 column 15"},
      {R"([{"id":"a","id":"b"}])", "duplicate field `id` at line 1 column 15"},
      {R"([{"id":"a","id" : "b"}])", "duplicate field `id` at line 1 column 16"},
      {R"([{"id":"a","x":1,"x":2,"id"}])", "duplicate field `id` at line 1 column 28"},
      {"[{}]", "missing field `id` at line 1 column 3"},
      {R"([{"id":"a","title":"t","body":"b","triggerAt":1}])",
       "missing field `repeatsDaily` at line 1 column 48"},
      {R"([{"title":null}])", "invalid type: null, expected a string at line 1 column 14"},
      {R"([{"repeatsDaily":1}])", "invalid type: integer `1`, expected a boolean at line 1 column 18"},
      {R"([{"repeatsDaily":"true"}])",
       R"(invalid type: string "true", expected a boolean at line 1 column 23)"},
      {R"([{"id":["a"]}])", "invalid type: sequence, expected a string at line 1 column 7"},
      {R"([{"triggerAt":9223372036854775808}])",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 33"},
      {R"([{"triggerAt":1.5}])", "invalid type: floating point `1.5`, expected i64 at line 1 column 17"},
      {R"([{"triggerAt":1.0}])", "invalid type: floating point `1.0`, expected i64 at line 1 column 17"},
      {R"([{"triggerAt":1e3}])", "invalid type: floating point `1000.0`, expected i64 at line 1 column 17"},
      {R"([{"triggerAt":-0}])", "invalid type: floating point `-0.0`, expected i64 at line 1 column 16"},
      {R"([{"triggerAt":"5"}])", R"(invalid type: string "5", expected i64 at line 1 column 17)"},
      {R"([{"triggerAt":+5}])", "expected value at line 1 column 15"},
      {R"([{"triggerAt":05}])", "invalid number at line 1 column 16"},
      {R"([{"x":[1,]}])", "expected value at line 1 column 10"},
      {R"([{"x":"\q"}])", "invalid escape at line 1 column 9"},
      {R"([{"id" "a"}])", "expected `:` at line 1 column 8"},
      {R"([{"id":"a"]])", "expected `,` or `}` at line 1 column 11"},
      {R"([{"id":"a",}])", "trailing comma at line 1 column 12"},
      {R"([{5:1}])", "key must be a string at line 1 column 3"},
      {R"([{"id":"a")", "EOF while parsing an object at line 1 column 10"},
      {R"([{"id":"a",)", "EOF while parsing a value at line 1 column 11"},
      {R"([{"id")", "EOF while parsing an object at line 1 column 6"},
      {"[\n {\"id\": 5}]", "invalid type: integer `5`, expected a string at line 2 column 9"},
      {"[{\"id\":\"\xff\"}]", "invalid unicode code point at line 1 column 10"},
      // Array form.
      {R"([["a","b"]])",
       "invalid length 2, expected struct DesktopReminder with 5 elements at line 1 column 10"},
      {"[[]]", "invalid length 0, expected struct DesktopReminder with 5 elements at line 1 column 3"},
      {R"([["a","t","b",5]])",
       "invalid length 4, expected struct DesktopReminder with 5 elements at line 1 column 16"},
      {R"([["a","t","b",5,false,1]])", "trailing characters at line 1 column 23"},
      {R"([["a","t","b",5,false,]])", "trailing comma at line 1 column 23"},
      {R"([["a","t","b",5,false,)", "trailing characters at line 1 column 22"},
      {R"([["a","t","b",5,false)", "EOF while parsing a list at line 1 column 21"},
      {R"([["a","t","b",5 false]])", "expected `,` or `]` at line 1 column 17"},
      {R"([["a","t",5,5,false]])", "invalid type: integer `5`, expected a string at line 1 column 11"},
      {R"([["a","t","b",5,false,]])", "trailing comma at line 1 column 23"},
      {"[[[", "invalid type: sequence, expected a string at line 1 column 2"},
  };
  // In the array form a record needs exactly five elements: fewer give "invalid length" at the
  // closing bracket, and a sixth element, or the end of input right after a fifth comma, counts as
  // trailing characters, while a comma before "]" is a trailing comma.
  for (const auto& c : cases) {
    EXPECT_EQ(list_from(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(ReminderRecord, ReaderStopsJustBehindTheValue) {
  // The reader skips the leading spaces, and after the record it must leave the rest unread, so a
  // caller can go on from the comma.
  JsonReader reader(R"(  {"id":"a","title":"t","body":"b","triggerAt":2,"repeatsDaily":true} , 7)");
  auto first = read_desktop_reminder(reader);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, reminder("a", 2, true));
  EXPECT_EQ(reader.skip_whitespace(), ',');
  // These are the names quoted in the "expected struct" faults.
  EXPECT_EQ(expect_desktop_reminder(), "struct DesktopReminder");
  EXPECT_EQ(expect_task_reminder_config(), "struct DesktopTaskReminderConfig");
}

TEST(ReminderRecord, TextsRoundTripThroughTheWrittenForm) {
  // The title mixes characters that must be escaped (quote, backslash, newline, tab, a control
  // byte) with multi-byte text, "/" and DEL, which are written as they are.
  const std::string title =
      "\"q\" \\ line\nnext\ttab\x01 \xd9\x84\xdb\x8c\xd9\x86\xd8\xaa\xd8\xa7\xd9\x88\xd9\x84 /\x7f";
  DesktopReminder original{"id-1", title, "", -42, true};
  std::string written;
  serialize_desktop_reminder(original, written);
  EXPECT_EQ(written,
            "{\"id\":\"id-1\",\"title\":\"\\\"q\\\" \\\\ line\\nnext\\ttab\\u0001 "
            "\xd9\x84\xdb\x8c\xd9\x86\xd8\xaa\xd8\xa7\xd9\x88\xd9\x84 /\x7f\","
            "\"body\":\"\",\"triggerAt\":-42,\"repeatsDaily\":true}");
  JsonReader reader(written);
  auto back = read_desktop_reminder(reader);
  ASSERT_TRUE(back.ok()) << json_error_text(back.error());
  EXPECT_EQ(*back, original);

  // kMin and kMax confirm that both ends of the range survive a trip through a whole list.
  std::vector<DesktopReminder> list = {original, reminder("b", kMin), reminder("b", kMax)};
  std::string file = serialize_reminder_list(list);
  // The list is written on a single line.
  EXPECT_EQ(file.find('\n'), std::string::npos);
  EXPECT_EQ(list_from(file), Outcome<std::vector<DesktopReminder>>(list));
  EXPECT_EQ(serialize_reminder_list(std::vector<DesktopReminder>{}), "[]");

  // A map is written as a list in key order, so "a" comes before "b" whatever order the entries
  // were given in.
  std::map<std::string, DesktopReminder> table = {{"b", reminder("b", 1)}, {"a", reminder("a", 2)}};
  EXPECT_EQ(list_from(serialize_reminder_list(table)),
            Outcome<std::vector<DesktopReminder>>(std::vector{reminder("a", 2), reminder("b", 1)}));
}

// Builds a config with taskId "t", enabled, mode "m", and the given minutes and time, matching the
// required members used below.
DesktopTaskReminderConfig config(std::optional<std::string> time_at, std::int64_t minutes = 5) {
  return DesktopTaskReminderConfig{"t", true, "m", minutes, std::move(time_at)};
}

struct ConfigCase {
  std::string input;
  Outcome<DesktopTaskReminderConfig> expected;
};

TEST(TaskReminderConfigRecord, ReadsBothFormsWithExactFaults) {
  const std::string required = R"("taskId":"t","enabled":true,"mode":"m","minutesBefore":5)";
  // "timeAt" is optional: absent or null gives no value, while "" is kept as an empty string;
  // minutesBefore takes negative and large values. The array form still needs all five elements,
  // null included. required is 56 characters, so the 5 in "timeAt":5 sits at column 68.
  const std::vector<ConfigCase> cases = {
      {"{" + required + "}", config(std::nullopt)},
      {"{" + required + R"(,"timeAt":null})", config(std::nullopt)},
      {"{" + required + R"(,"timeAt":""})", config("")},
      {R"({"timeAt":"09:30","minutesBefore":-5,"mode":"m","enabled":true,"taskId":"t"})",
       config("09:30", -5)},
      {R"({"minutesBefore":100000,"mode":"m","enabled":true,"taskId":"t"})", config(std::nullopt, 100000)},
      {R"(["t",true,"m",5,null])", config(std::nullopt)},
      {R"(["t",true,"m",5,"x"])", config("x")},
      {"{}", "missing field `taskId` at line 1 column 2"},
      {R"({"timeAt":null,"timeAt":"x"})", "duplicate field `timeAt` at line 1 column 23"},
      {"{" + required + R"(,"timeAt":5})",
       "invalid type: integer `5`, expected a string at line 1 column 68"},
      {R"({"enabled":null})", "invalid type: null, expected a boolean at line 1 column 15"},
      {R"(["t",true,"m",5])",
       "invalid length 4, expected struct DesktopTaskReminderConfig with 5 elements at line 1 column 16"},
      {R"(["t",true,"m",5,null,1])", "trailing characters at line 1 column 22"},
      {"\"t\"", "invalid type: string \"t\", expected struct DesktopTaskReminderConfig at line 1 column 3"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    JsonReader reader(c.input);
    EXPECT_EQ(outcome(read_task_reminder_config(reader)), c.expected) << "input: " << c.input;
  }
}

// Every member is written, in declared order, with null for an absent timeAt and the quote in the
// task id escaped.
TEST(TaskReminderConfigRecord, WritesEveryMember) {
  std::string out;
  serialize_task_reminder_config(DesktopTaskReminderConfig{"t\"1", false, "", 0, std::nullopt}, out);
  EXPECT_EQ(out, R"({"taskId":"t\"1","enabled":false,"mode":"","minutesBefore":0,"timeAt":null})");
  out.clear();
  serialize_task_reminder_config(config("07:00", -3), out);
  EXPECT_EQ(out, R"({"taskId":"t","enabled":true,"mode":"m","minutesBefore":-3,"timeAt":"07:00"})");
}

TEST(TaskReminderConfigFile, MapsTaskIdsToSettings) {
  TaskReminderConfigMap configs = {{"b", config(std::nullopt)}, {"\xd8\xa7", config("x", 720)}};
  std::string text = serialize_task_reminder_config_map(configs);
  // Keys come out in the map's order with their bytes as given, and each value uses the same
  // object form as serialize_task_reminder_config.
  EXPECT_EQ(text, R"({"b":{"taskId":"t","enabled":true,"mode":"m","minutesBefore":5,"timeAt":null},)"
                  "\"\xd8\xa7\":{\"taskId\":\"t\",\"enabled\":true,\"mode\":\"m\",\"minutesBefore\":720,"
                  "\"timeAt\":\"x\"}}");
  EXPECT_EQ(outcome(parse_task_reminder_config_map(text)), Outcome<TaskReminderConfigMap>(configs));
  EXPECT_EQ(serialize_task_reminder_config_map({}), "{}");

  struct Case {
    std::string input;
    Outcome<TaskReminderConfigMap> expected;
  };
  const std::string setting = R"({"taskId":"t","enabled":true,"mode":"m","minutesBefore":5})";
  // A repeated key is not a fault in the map: the later entry, here the array form with 9,
  // replaces the earlier one. An empty document or an array at the top level is a fault of the map
  // itself.
  const std::vector<Case> cases = {
      {" {} ", TaskReminderConfigMap{}},
      {R"({"a":)" + setting + R"(,"a":["t",true,"m",9,null]})",
       TaskReminderConfigMap{{"a", config(std::nullopt, 9)}}},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid type: sequence, expected a map at line 1 column 0"},
      {R"({"a":5})",
       "invalid type: integer `5`, expected struct DesktopTaskReminderConfig at line 1 column 6"},
      {R"({"a":{}})", "missing field `taskId` at line 1 column 7"},
      {R"({"a":)" + setting + "} x", "trailing characters at line 1 column 66"},
      {R"({"a":)" + setting + ",}", "trailing comma at line 1 column 65"},
      {R"({"a" )", "EOF while parsing an object at line 1 column 5"},
  };
  // Each parse must also reject text after the closing brace and a comma just before it.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(parse_task_reminder_config_map(c.input)), c.expected) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace lintavel
