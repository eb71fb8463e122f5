// The stored reminder records and their JSON forms: the reminders file and the task settings file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"

namespace lintavel {

// One scheduled reminder; JSON keys id, title, body, triggerAt, repeatsDaily.
struct DesktopReminder {
  std::string id;
  std::string title;
  std::string body;
  std::int64_t trigger_at = 0;  // epoch milliseconds
  bool repeats_daily = false;

  bool operator==(const DesktopReminder&) const = default;
};

// The reminder setting of one task; JSON keys taskId, enabled, mode, minutesBefore, timeAt.
struct DesktopTaskReminderConfig {
  std::string task_id;
  bool enabled = false;
  std::string mode;
  std::int64_t minutes_before = 0;
  std::optional<std::string> time_at;

  bool operator==(const DesktopTaskReminderConfig&) const = default;
};

// Expectation texts of the records in fault messages.
[[nodiscard]] std::string_view expect_desktop_reminder() noexcept;      // "struct DesktopReminder"
[[nodiscard]] std::string_view expect_task_reminder_config() noexcept;  // "struct DesktopTaskReminderConfig"

// Append the record's compact JSON object (all five members, in declared order).
void serialize_desktop_reminder(const DesktopReminder& reminder, std::string& out);
void serialize_task_reminder_config(const DesktopTaskReminderConfig& config, std::string& out);

// Read one record (object form, or the five-element array form) from a reader standing before a value;
// the reader is left just behind it.
[[nodiscard]] JsonResult<DesktopReminder> read_desktop_reminder(JsonReader& reader);
[[nodiscard]] JsonResult<DesktopTaskReminderConfig> read_task_reminder_config(JsonReader& reader);

// Reads the elements of an array whose opening bracket the reader has just consumed, up to and including
// the closing bracket.
[[nodiscard]] JsonResult<std::vector<DesktopReminder>> read_reminder_list(JsonReader& reader);

// Whole file texts. The reminders file: one JSON array of reminders, in file order (equal ids kept).
[[nodiscard]] JsonResult<std::vector<DesktopReminder>> parse_reminder_list(std::string_view text);
[[nodiscard]] std::string serialize_reminder_list(std::span<const DesktopReminder> reminders);
[[nodiscard]] std::string serialize_reminder_list(const std::map<std::string, DesktopReminder>& reminders);

// The task settings file: one JSON object from task id to setting (a repeated task id keeps its last value).
using TaskReminderConfigMap = std::map<std::string, DesktopTaskReminderConfig>;
[[nodiscard]] JsonResult<TaskReminderConfigMap> parse_task_reminder_config_map(std::string_view text);
[[nodiscard]] std::string serialize_task_reminder_config_map(const TaskReminderConfigMap& configs);

}  // namespace lintavel
