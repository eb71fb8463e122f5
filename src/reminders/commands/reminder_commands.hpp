// The reminder and task-setting commands as the command dispatcher runs them.
#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"
#include "platform/shell.hpp"
#include "reminders/payloads/payloads.hpp"
#include "reminders/records/records.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"

namespace lintavel {

// Fails with "desktop_reminder_time_in_past" when triggerAt is not later than now.
[[nodiscard]] Status schedule_desktop_task_reminder(const ShellHandle& handle,
                                                    const DesktopReminderScheduler& scheduler,
                                                    DesktopTaskReminderPayload payload);
[[nodiscard]] Status schedule_desktop_daily_reminder(const ShellHandle& handle,
                                                     const DesktopReminderScheduler& scheduler,
                                                     DesktopDailyReminderPayload payload);
[[nodiscard]] Status cancel_desktop_reminder(const ShellHandle& handle,
                                             const DesktopReminderScheduler& scheduler,
                                             const std::string& reminder_id);

[[nodiscard]] Status save_desktop_task_reminder_config(const ShellHandle& handle,
                                                       DesktopTaskReminderConfigPayload payload);
[[nodiscard]] Result<std::optional<DesktopTaskReminderConfig>> get_desktop_task_reminder_config(
    const ShellHandle& handle, const std::string& task_id);
[[nodiscard]] Status remove_desktop_task_reminder_config(const ShellHandle& handle,
                                                         const std::string& task_id);

}  // namespace lintavel
