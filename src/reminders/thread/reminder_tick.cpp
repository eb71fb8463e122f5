/*
 * Advances the table once per tick under its lock, rescheduling daily reminders and removing
 * one-shot ones that are due, then saves and notifies after the lock is released.
 */
#include "reminders/thread/reminder_tick.hpp"

#include <limits>

namespace lintavel {

std::int64_t next_daily_occurrence(std::int64_t trigger_at, std::int64_t now) {
  // 128-bit arithmetic: the distance between two 64-bit times needs 65 bits.
  const __int128 distance = static_cast<__int128>(now) - trigger_at;
  // With D for kDailyReminderStepMs: trigger T and now T+2.5D give steps 3 and next T+3D; now
  // equal to T gives T+D, later than now unless capped.
  const __int128 steps = distance / kDailyReminderStepMs + 1;
  const __int128 next = static_cast<__int128>(trigger_at) + steps * kDailyReminderStepMs;
  constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
  return next > kLatest ? kLatest : static_cast<std::int64_t>(next);
}

ReminderTickOutcome advance_reminders(ReminderTable& table, std::int64_t now) {
  ReminderTickOutcome outcome;
  if (table.nothing_due_at(now)) return outcome;
  std::vector<std::string> removals;
  table.visit_all([&](DesktopReminder& reminder) {
    if (now < reminder.trigger_at) return;
    const __int128 lateness = static_cast<__int128>(now) - reminder.trigger_at;
    // Reminders missed by more than the window are still advanced or removed, only not notified.
    if (lateness <= kReminderFiringWindowMs) outcome.due.push_back(reminder);
    outcome.changed = true;
    if (reminder.repeats_daily) {
      reminder.trigger_at = next_daily_occurrence(reminder.trigger_at, now);
    } else {
      // Erased after the walk, since erasing inside visit_all would break its iteration.
      removals.push_back(reminder.id);
    }
  });
  for (const std::string& id : removals) table.erase(id);
  return outcome;
}

void process_due_reminders(DesktopReminderScheduler& scheduler, const ReminderTickServices& services) {
  const std::int64_t now = services.clock();
  ReminderTickOutcome outcome;
  {
    auto table = scheduler.table().lock();
    if (!table) return;
    outcome = advance_reminders(**table, now);
  }
  if (outcome.changed) {
    (void)services.save();
  }
  for (const DesktopReminder& reminder : outcome.due) {
    (void)services.notify(reminder.title, reminder.body);
  }
}

}  // namespace lintavel
