// The page commands that schedule and cancel reminders: change the table under its lock, then save it.
#pragma once

#include <string>

#include "base/clock/clock.hpp"
#include "base/result.hpp"
#include "platform/shell.hpp"
#include "reminders/payloads/payloads.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"

namespace lintavel {

inline constexpr std::string_view kReminderTimeInPast = "desktop_reminder_time_in_past";

// A one-shot reminder; refused when its time is not later than now.
[[nodiscard]] Status schedule_desktop_task_reminder(const ShellHandle& handle,
                                                    DesktopReminderScheduler& scheduler,
                                                    DesktopTaskReminderPayload payload,
                                                    const EpochClock& clock = &now_epoch_millis);

// A daily reminder; any time is accepted, the next tick moves a past one on.
[[nodiscard]] Status schedule_desktop_daily_reminder(const ShellHandle& handle,
                                                     DesktopReminderScheduler& scheduler,
                                                     DesktopDailyReminderPayload payload);

// Removes the reminder if there is one, and saves in either case.
[[nodiscard]] Status cancel_desktop_reminder(const ShellHandle& handle, DesktopReminderScheduler& scheduler,
                                             const std::string& reminder_id);

}  // namespace lintavel
