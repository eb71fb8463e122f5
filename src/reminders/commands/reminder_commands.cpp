/*
 * Turns the payloads of the reminder page commands into changes to the scheduler's reminder table
 * and persists them. Each command edits the table while holding the lock that table() hands out,
 * releases it when an inner scope ends, and only then calls save_reminders with the same handle
 * and scheduler. When the lock cannot be taken, the command returns kRemindersLockFailed and saves
 * nothing.
 */
#include "reminders/commands/reminder_commands.hpp"

#include "reminders/storage/reminders_file.hpp"

namespace lintavel {
namespace {

// Shared by both schedule commands: the reminder replaces any entry already in the table under the
// same id, and the inner scope lets the lock go before save_reminders runs.
Status insert_and_save(const ShellHandle& handle, DesktopReminderScheduler& scheduler,
                       DesktopReminder reminder) {
  {
    auto table = scheduler.table().lock();
    if (!table) return make_error(std::string(kRemindersLockFailed));
    (*table)->insert_or_replace(std::move(reminder));
  }
  return save_reminders(handle, scheduler);
}

}  // namespace

// Equal times are refused too: with clock() returning 5000, a trigger_at of 5000 fails with
// kReminderTimeInPast, while 5001 is stored as a one-shot entry with repeats_daily false.
Status schedule_desktop_task_reminder(const ShellHandle& handle, DesktopReminderScheduler& scheduler,
                                      DesktopTaskReminderPayload payload, const EpochClock& clock) {
  // The time check comes before the lock, so it answers even when the lock is poisoned.
  if (payload.trigger_at <= clock()) return make_error(std::string(kReminderTimeInPast));
  return insert_and_save(handle, scheduler,
                         DesktopReminder{.id = std::move(payload.id),
                                         .title = std::move(payload.title),
                                         .body = std::move(payload.body),
                                         .trigger_at = payload.trigger_at,
                                         .repeats_daily = false});
}

// Stores next_trigger_at as the reminder's trigger_at with repeats_daily set, and never consults a
// clock.
Status schedule_desktop_daily_reminder(const ShellHandle& handle, DesktopReminderScheduler& scheduler,
                                       DesktopDailyReminderPayload payload) {
  return insert_and_save(handle, scheduler,
                         DesktopReminder{.id = std::move(payload.id),
                                         .title = std::move(payload.title),
                                         .body = std::move(payload.body),
                                         .trigger_at = payload.next_trigger_at,
                                         .repeats_daily = true});
}

Status cancel_desktop_reminder(const ShellHandle& handle, DesktopReminderScheduler& scheduler,
                               const std::string& reminder_id) {
  {
    auto table = scheduler.table().lock();
    if (!table) return make_error(std::string(kRemindersLockFailed));
    (*table)->erase(reminder_id);
  }
  return save_reminders(handle, scheduler);
}

}  // namespace lintavel
