// The JSON arguments of the reminder commands, decoded from the call's value tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"

namespace lintavel {

// `payload` of schedule_desktop_task_reminder: id, title, body, triggerAt.
struct DesktopTaskReminderPayload {
  std::string id;
  std::string title;
  std::string body;
  std::int64_t trigger_at = 0;

  bool operator==(const DesktopTaskReminderPayload&) const = default;
};

// `payload` of schedule_desktop_daily_reminder: id, title, body, nextTriggerAt.
struct DesktopDailyReminderPayload {
  std::string id;
  std::string title;
  std::string body;
  std::int64_t next_trigger_at = 0;

  bool operator==(const DesktopDailyReminderPayload&) const = default;
};

// `payload` of save_desktop_task_reminder_config: taskId, enabled, mode, minutesBefore, timeAt.
struct DesktopTaskReminderConfigPayload {
  std::string task_id;
  bool enabled = false;
  std::string mode;
  std::int64_t minutes_before = 0;
  std::optional<std::string> time_at;

  bool operator==(const DesktopTaskReminderConfigPayload&) const = default;
};

// Expectation texts of the records ("struct DesktopTaskReminderPayload", ...).
[[nodiscard]] std::string_view expect_task_reminder_payload() noexcept;
[[nodiscard]] std::string_view expect_daily_reminder_payload() noexcept;
[[nodiscard]] std::string_view expect_task_reminder_config_payload() noexcept;

// Object form: members visited in key byte order, unknown keys passed over, then the first missing
// required key reported. Array form: the fields by position. Failures carry no position.
[[nodiscard]] JsonResult<DesktopTaskReminderPayload> read_task_reminder_payload_object(
    const JsonObject& object);
[[nodiscard]] JsonResult<DesktopTaskReminderPayload> read_task_reminder_payload_array(const JsonArray& array);
[[nodiscard]] JsonResult<DesktopDailyReminderPayload> read_daily_reminder_payload_object(
    const JsonObject& object);
[[nodiscard]] JsonResult<DesktopDailyReminderPayload> read_daily_reminder_payload_array(
    const JsonArray& array);
[[nodiscard]] JsonResult<DesktopTaskReminderConfigPayload> read_task_reminder_config_payload_object(
    const JsonObject& object);
[[nodiscard]] JsonResult<DesktopTaskReminderConfigPayload> read_task_reminder_config_payload_array(
    const JsonArray& array);

// An object or an array goes to the form's reader; any other value is "invalid type: W, expected struct ...".
[[nodiscard]] JsonResult<DesktopTaskReminderPayload> read_task_reminder_payload(const JsonValue& value);
[[nodiscard]] JsonResult<DesktopDailyReminderPayload> read_daily_reminder_payload(const JsonValue& value);
[[nodiscard]] JsonResult<DesktopTaskReminderConfigPayload> read_task_reminder_config_payload(
    const JsonValue& value);

}  // namespace lintavel
