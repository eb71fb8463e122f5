// One examination of the reminder table: fire what is due, move daily reminders on, drop one-shots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/clock/clock.hpp"
#include "base/result.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"

namespace lintavel {

// A due reminder is shown only when found at most this late.
inline constexpr std::int64_t kReminderFiringWindowMs = 20'000;
inline constexpr std::int64_t kDailyReminderStepMs = 86'400'000;

// The first trigger_at + k * one day (k >= 1) later than now, for a reminder with trigger_at <= now.
// Saturates at the largest time when no such value fits in 64 bits.
[[nodiscard]] std::int64_t next_daily_occurrence(std::int64_t trigger_at, std::int64_t now);

struct ReminderTickOutcome {
  std::vector<DesktopReminder> due;  // in the order the walk met them
  bool changed = false;
};

// The walk of one tick over the locked table, with `now` taken before the lock.
[[nodiscard]] ReminderTickOutcome advance_reminders(ReminderTable& table, std::int64_t now);

// Posts one notification; returns once it is handed on.
using ReminderNotifier = std::function<Status(const std::string& title, const std::string& body)>;

// What a tick needs from the running shell; tests hand in their own.
struct ReminderTickServices {
  EpochClock clock;
  std::function<Status()> save;
  ReminderNotifier notify;
};

// One tick: take now, walk under the lock, release it, save when anything changed, then notify.
// Save and notification failures are dropped: the table is the authority and nothing is retried.
void process_due_reminders(DesktopReminderScheduler& scheduler, const ReminderTickServices& services);

}  // namespace lintavel
