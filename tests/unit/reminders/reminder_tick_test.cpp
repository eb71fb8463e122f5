/*
 * Tests the periodic tick process_due_reminders and the daily step next_daily_occurrence. TickRun
 * runs one tick with a fixed clock and callbacks that record each save and notification in order.
 * The cases check which reminders are shown, which stay and at what time, and that a tick saves
 * once before any notification. next_daily_occurrence is checked for whole-day steps strictly past
 * now, including saturation at the top of the int64 range and exact arithmetic from its bottom.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "reminders/thread/reminder_tick.hpp"
#include "reminders_fixture.hpp"

namespace lintavel {
namespace {

// The daily step in milliseconds; every expected daily time below is the trigger plus a whole
// number of these.
constexpr std::int64_t kDay = kDailyReminderStepMs;
// The int64 extremes check that the tick and the day stepping handle overflow.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The title and body carry the id, so the recorded notify events show which reminder fired.
DesktopReminder reminder(std::string id, std::int64_t trigger_at, bool daily) {
  return DesktopReminder{.id = id,
                         .title = "title " + id,
                         .body = "body " + id,
                         .trigger_at = trigger_at,
                         .repeats_daily = daily};
}

// Runs one tick at `now` and records, in order, what it did.
struct TickRun {
  // "save" and "notify <title>/<body>" strings, in the order the tick called them.
  std::vector<std::string> events;
  // The table after the tick, taken from a snapshot; it stays empty if no snapshot is available.
  std::vector<DesktopReminder> table_after;

  TickRun(DesktopReminderScheduler& scheduler, std::int64_t now) {
    process_due_reminders(scheduler, ReminderTickServices{
                                         .clock = [now] { return now; },
                                         .save =
                                             [this, &scheduler] {
                                               events.push_back("save");
                                               // Notifications must not be posted under the lock.
                                               EXPECT_TRUE(scheduler.table().lock().has_value());
                                               return ok_status();
                                             },
                                         .notify =
                                             [this](const std::string& title, const std::string& body) {
                                               events.push_back("notify " + title + "/" + body);
                                               // Every notification fails; the cases expect the
                                               // tick to carry on anyway and keep the table changes
                                               // it made.
                                               return make_error("no notification server");
                                             },
                                     });
    if (auto snapshot = scheduler.snapshot()) table_after = snapshot->reminders;
  }
};

TEST(NextDailyOccurrence, FirstOccurrenceStrictlyAfterNow) {
  struct Case {
    std::int64_t trigger_at, now, expected;
  };
  // Each case gives the next occurrence as trigger plus k days, for the least k whose result is
  // greater than now. For example, trigger 1000 with now 1000 + kDay gives 1000 + 2·kDay.
  const Case cases[] = {
      {1000, 1000, 1000 + kDay},                     // found exactly at its time: one day on
      {1000, 1000 + kDay - 1, 1000 + kDay},          // one step still lands after now
      {1000, 1000 + kDay, 1000 + 2 * kDay},          // exactly one day late: two days on
      {1000, 1000 + 3 * kDay + 5, 1000 + 4 * kDay},  // several days overdue
      {0, 1'700'000'000'123, 1'700'006'400'000},     // the epoch: next midnight UTC after now
      {kMax - 10, kMax, kMax},                       // nothing later fits: saturates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_daily_occurrence(c.trigger_at, c.now), c.expected) << c.trigger_at << " at " << c.now;
    // In the saturated case the result equals now rather than lying after it, so the strict check
    // skips that case.
    if (c.expected != kMax) {
      EXPECT_GT(next_daily_occurrence(c.trigger_at, c.now), c.now);
    }
  }
  // From the earliest representable time: whole days on, within one day after now.
  const std::int64_t now = 1'700'000'000'000;
  // Subtracting kMin from now would overflow int64, so the whole-day check below is done in
  // __int128.
  const std::int64_t next = next_daily_occurrence(kMin, now);
  EXPECT_GT(next, now);
  EXPECT_LE(next, now + kDay);
  EXPECT_EQ((static_cast<__int128>(next) - kMin) % kDay, 0);
}

// A due reminder is shown only while its lateness (now minus trigger) is at most 20000 ms. For
// example, trigger t is shown at t + 20000 but not at t + 20001. Either way a one-shot is removed,
// and a daily reminder moves to its next occurrence after now.
TEST(ReminderTick, FiringWindowAndWhatStays) {
  struct Case {
    const char* name;
    DesktopReminder stored;
    std::int64_t now;
    bool shown;
    std::optional<std::int64_t> trigger_after;  // nothing: removed
  };
  const std::int64_t t = 1'700'000'000'000;
  // The cases cover not due, both edges of the window, dailies many days overdue, and triggers at
  // both int64 extremes, where the lateness overflows.
  const Case cases[] = {
      {"not yet due", reminder("a", t + 1, false), t, false, t + 1},
      {"lateness 0, one-shot", reminder("a", t, false), t, true, std::nullopt},
      {"lateness 20000", reminder("a", t, false), t + 20'000, true, std::nullopt},
      {"lateness 20001", reminder("a", t, false), t + 20'001, false, std::nullopt},
      {"lateness 0, daily", reminder("a", t, true), t, true, t + kDay},
      {"lateness 20001, daily", reminder("a", t, true), t + 20'001, false, t + kDay},
      {"daily several days overdue", reminder("a", t - 3 * kDay - 60'000, true), t, false, t + kDay - 60'000},
      {"daily at the epoch", reminder("a", 0, true), t, false, 1'700'006'400'000},
      {"daily at the earliest time", reminder("a", kMin, true), t, false, next_daily_occurrence(kMin, t)},
      {"one-shot at the earliest time", reminder("a", kMin, false), t, false, std::nullopt},
      {"one-shot at the latest time", reminder("a", kMax, false), t, false, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh scheduler, so only its own reminder is present.
    DesktopReminderScheduler scheduler;
    (*scheduler.table().lock())->insert_or_replace(c.stored);
    TickRun run(scheduler, c.now);
    // A reminder is due exactly when now >= trigger; a due tick saves once, before any
    // notification.
    const bool due = c.now >= c.stored.trigger_at;
    std::vector<std::string> expected;
    if (due) expected.push_back("save");
    if (c.shown) expected.push_back("notify title a/body a");
    EXPECT_EQ(run.events, expected);
    if (c.trigger_after) {
      ASSERT_EQ(run.table_after.size(), 1u);
      EXPECT_EQ(run.table_after[0].trigger_at, *c.trigger_after);
    } else {
      // An empty table after the tick means the one-shot was removed, whether it was shown or not.
      EXPECT_TRUE(run.table_after.empty());
    }
  }
}

// Five reminders are due with a lateness of 1000 ms. One more is 60000 ms late, beyond the window,
// and one lies in the future.
TEST(ReminderTick, SeveralDueGiveOneSaveThenNotificationsInWalkOrder) {
  const std::int64_t now = 1'700'000'000'000;
  DesktopReminderScheduler scheduler;
  std::vector<std::string> walk_order;
  {
    auto table = scheduler.table().lock();
    for (std::string id : {"a", "b", "c", "d", "e"})
      (*table)->insert_or_replace(reminder(id, now - 1000, id == "c"));
    (*table)->insert_or_replace(reminder("late", now - 60'000, false));
    (*table)->insert_or_replace(reminder("future", now + 60'000, false));
    // The expected notification order is the table's own iteration order, not the order of
    // insertion.
    for (const auto& [id, r] : **table) {
      if (id != "late" && id != "future") walk_order.push_back("notify title " + id + "/body " + id);
    }
  }
  TickRun run(scheduler, now);
  // One save comes first, then every shown reminder's notification.
  std::vector<std::string> expected{"save"};
  expected.insert(expected.end(), walk_order.begin(), walk_order.end());
  EXPECT_EQ(run.events, expected);
  std::vector<std::string> left;
  for (const auto& r : run.table_after) left.push_back(r.id);
  std::sort(left.begin(), left.end());
  // Only the daily "c" and the future one remain; the late one-shot is dropped without being
  // shown. The ids are sorted because the table's order is not fixed here.
  EXPECT_EQ(left, (std::vector<std::string>{"c", "future"}));
}

TEST(ReminderTick, SkippingQuietTablesNeverHidesADueReminder) {
  DesktopReminderScheduler scheduler;
  (*scheduler.table().lock())->insert_or_replace(reminder("far", 10'000, true));
  // At 100 the only reminder is due at 10000, so the tick does nothing.
  EXPECT_TRUE(TickRun(scheduler, 100).events.empty());
  (*scheduler.table().lock())->insert_or_replace(reminder("near", 150, false));
  // A reminder inserted later with an earlier time is still found at 200, with a lateness of 50.
  EXPECT_EQ(TickRun(scheduler, 200).events, (std::vector<std::string>{"save", "notify title near/body near"}));
  // The daily one, moved on by a tick, is still found when its new time comes.
  EXPECT_EQ(TickRun(scheduler, 10'000).events, (std::vector<std::string>{"save", "notify title far/body far"}));
  // After firing, the daily reminder moved to 10000 + kDay, and one millisecond before that
  // nothing happens.
  EXPECT_TRUE(TickRun(scheduler, 10'000 + kDay - 1).events.empty());
  // At its new time the reminder is saved and shown again.
  EXPECT_EQ(TickRun(scheduler, 10'000 + kDay).events.size(), 2u);
}

TEST(ReminderTick, NothingDueOrPoisonedDoesNothing) {
  DesktopReminderScheduler empty;
  // An empty table gives no save and no notification.
  EXPECT_TRUE(TickRun(empty, 5).events.empty());

  DesktopReminderScheduler waiting;
  (*waiting.table().lock())->insert_or_replace(reminder("a", 100, false));
  // At 99 the reminder is one millisecond short of due.
  EXPECT_TRUE(TickRun(waiting, 99).events.empty());

  DesktopReminderScheduler poisoned;
  (*poisoned.table().lock())->insert_or_replace(reminder("a", 100, false));
  // Once poisoned, the table can't be locked, so the tick neither saves nor notifies although the
  // reminder is due at clock 100.
  testing::poison(poisoned);
  std::vector<std::string> events;
  process_due_reminders(poisoned, ReminderTickServices{.clock = [] { return std::int64_t{100}; },
                                                       .save =
                                                           [&] {
                                                             events.push_back("save");
                                                             return ok_status();
                                                           },
                                                       .notify =
                                                           [&](const std::string&, const std::string&) {
                                                             events.push_back("notify");
                                                             return ok_status();
                                                           }});
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace lintavel
