// desktop_task_reminder_configs.json and the three page commands that read, save and remove one setting.
#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"
#include "platform/shell.hpp"
#include "reminders/payloads/payloads.hpp"
#include "reminders/records/records.hpp"

namespace lintavel {

inline constexpr std::string_view kTaskReminderConfigsFileName = "desktop_task_reminder_configs.json";
inline constexpr std::int64_t kMaxMinutesBefore = 720;

[[nodiscard]] Result<std::string> task_reminder_configs_path(const ShellHandle& handle);
// A missing file means no settings.
[[nodiscard]] Result<TaskReminderConfigMap> load_task_reminder_configs(const ShellHandle& handle);
[[nodiscard]] Status save_task_reminder_configs(const ShellHandle& handle,
                                                const TaskReminderConfigMap& configs);

// Removes what settings saves of earlier runs left behind when they were cut short; best effort.
void remove_stray_task_reminder_config_temporaries(const ShellHandle& handle);

// The setting stored under the task id (looked up by member name), or nothing.
[[nodiscard]] Result<std::optional<DesktopTaskReminderConfig>> get_desktop_task_reminder_config(
    const ShellHandle& handle, const std::string& task_id);
// Stores the setting with minutesBefore bounded to 0..720, replacing an earlier one.
[[nodiscard]] Status save_desktop_task_reminder_config(const ShellHandle& handle,
                                                       DesktopTaskReminderConfigPayload payload);
// Writes only when a setting was stored under the task id.
[[nodiscard]] Status remove_desktop_task_reminder_config(const ShellHandle& handle,
                                                         const std::string& task_id);

}  // namespace lintavel
