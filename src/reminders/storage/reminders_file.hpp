// desktop_reminders.json: the reminder table written whole after every change and read once at set-up.
#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/shell.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"

namespace lintavel {

inline constexpr std::string_view kRemindersFileName = "desktop_reminders.json";
inline constexpr std::string_view kRemindersLockFailed = "desktop_reminders_lock_failed";

[[nodiscard]] Result<std::string> reminders_file_path(const ShellHandle& handle);

// Copies the table under its lock, then writes the copy after releasing it.
[[nodiscard]] Status save_reminders(const ShellHandle& handle, DesktopReminderScheduler& scheduler);

// Fills the managed (empty) table from the file; a missing file leaves it empty. Gives the table,
// for the reminder thread, or the error that fails set-up.
[[nodiscard]] Result<std::shared_ptr<DesktopReminderScheduler>> load_reminders(const ShellApp& app);

}  // namespace lintavel
