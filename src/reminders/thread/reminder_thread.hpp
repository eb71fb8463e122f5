// The background thread that examines the reminder table every five seconds for the life of the process.
#pragma once

#include <chrono>
#include <memory>

#include "base/result.hpp"
#include "platform/shell.hpp"
#include "reminders/thread/reminder_tick.hpp"

namespace lintavel {

inline constexpr std::chrono::seconds kReminderTickPause{5};

// One tick against the running shell: the system clock, save_reminders, and `notify`.
void process_due_reminders(const ShellHandle& handle, DesktopReminderScheduler& scheduler,
                           const ReminderNotifier& notify);

// Ticks at once, then again five seconds after each tick ends. Returns only when an exception
// escapes a tick, having poisoned the table's lock.
void reminder_thread_loop(ShellHandle handle, std::shared_ptr<DesktopReminderScheduler> scheduler,
                          ReminderNotifier notify);

// Starts the loop on a detached thread that nothing ever waits for. Fails with a text beginning
// "failed to spawn thread" when the system cannot create it.
[[nodiscard]] Status start_reminder_thread(const ShellHandle& handle,
                                           std::shared_ptr<DesktopReminderScheduler> scheduler,
                                           ReminderNotifier notify);

}  // namespace lintavel
