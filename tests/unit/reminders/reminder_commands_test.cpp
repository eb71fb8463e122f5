/*
 * Checks the reminder commands against a fixed clock. A one-shot reminder must lie strictly after
 * the clock, and one id holds one reminder whatever its kind. A cancel writes the file even when
 * nothing matched, a poisoned table lock makes the commands refuse, and a failed write still
 * leaves the change in the table. Each test calls the commands through the fixture's shell handle
 * and scheduler, then reads desktop_reminders.json back to see what was saved.
 */
#include <gtest/gtest.h>

#include "reminders/commands/reminder_commands.hpp"
#include "reminders_fixture.hpp"

namespace lintavel {
namespace {

using ReminderCommands = testing::RemindersFixture;

// A fixed time in epoch milliseconds; kClock always returns it, so every time check in these tests
// is exact.
constexpr std::int64_t kNow = 1'700'000'000'000;
const EpochClock kClock = [] { return kNow; };

// A one-shot payload with body "b" and, unless given, title "t".
DesktopTaskReminderPayload one_shot(std::string id, std::int64_t at, std::string title = "t") {
  return {.id = std::move(id), .title = std::move(title), .body = "b", .trigger_at = at};
}

TEST_F(ReminderCommands, OneShotMustLieInTheFuture) {
  // Both one millisecond before kNow and kNow itself are refused: a time equal to the clock counts
  // as past.
  for (std::int64_t at : {kNow - 1, kNow}) {
    EXPECT_EQ(schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", at), kClock).error(),
              "desktop_reminder_time_in_past");
  }
  // A refused schedule writes no file at all.
  EXPECT_FALSE(read_data_file("desktop_reminders.json").has_value());
  ASSERT_TRUE(schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", kNow + 1), kClock).ok());
  // The file is a JSON array of objects with camelCase keys, and a one-shot is stored with
  // repeatsDaily false.
  EXPECT_EQ(
      read_data_file("desktop_reminders.json"),
      "[{\"id\":\"a\",\"title\":\"t\",\"body\":\"b\",\"triggerAt\":1700000000001,\"repeatsDaily\":false}]");
}

TEST_F(ReminderCommands, SameIdReplacesAcrossKinds) {
  ASSERT_TRUE(
      schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", kNow + 5, "first"), kClock).ok());
  ASSERT_TRUE(
      schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", kNow + 9, "second"), kClock).ok());
  // The second schedule under "a" replaced the first one instead of adding a second entry.
  EXPECT_EQ((**scheduler_->table().lock()).find("a")->title, "second");

  // A daily schedule turns it into a daily reminder; a past time is accepted for daily ones.
  ASSERT_TRUE(
      schedule_desktop_daily_reminder(
          handle(), *scheduler_,
          DesktopDailyReminderPayload{.id = "a", .title = "d", .body = "", .next_trigger_at = kNow - 10'000})
          .ok());
  {
    auto table = scheduler_->table().lock();
    ASSERT_EQ((*table)->size(), 1u);
    EXPECT_TRUE((*table)->find("a")->repeats_daily);
    EXPECT_EQ((*table)->find("a")->trigger_at, kNow - 10'000);
  }
  // Scheduling a one-shot under the same id turns the daily reminder back into a non-repeating
  // one.
  ASSERT_TRUE(schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", kNow + 1), kClock).ok());
  EXPECT_FALSE((**scheduler_->table().lock()).find("a")->repeats_daily);
}

TEST_F(ReminderCommands, CancelSavesEvenWhenNothingWasRemoved) {
  // Cancelling an id that is not there still succeeds and writes the table, here as an empty
  // array.
  ASSERT_TRUE(cancel_desktop_reminder(handle(), *scheduler_, "unknown").ok());
  EXPECT_EQ(read_data_file("desktop_reminders.json"), "[]");
  ASSERT_TRUE(schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", kNow + 1), kClock).ok());
  ASSERT_TRUE(cancel_desktop_reminder(handle(), *scheduler_, "a").ok());
  EXPECT_EQ(read_data_file("desktop_reminders.json"), "[]");
}

TEST_F(ReminderCommands, PoisonedLockAfterTheTimeCheck) {
  testing::poison(*scheduler_);
  // The past-time check runs before the lock is taken, so a past time reports its own error even
  // on a poisoned table.
  EXPECT_EQ(schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", kNow), kClock).error(),
            "desktop_reminder_time_in_past");
  // A future time gets past the time check and then fails on the lock.
  EXPECT_EQ(schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", kNow + 1), kClock).error(),
            "desktop_reminders_lock_failed");
  EXPECT_EQ(schedule_desktop_daily_reminder(
                handle(), *scheduler_,
                DesktopDailyReminderPayload{.id = "a", .title = "", .body = "", .next_trigger_at = 0})
                .error(),
            "desktop_reminders_lock_failed");
  EXPECT_EQ(cancel_desktop_reminder(handle(), *scheduler_, "a").error(), "desktop_reminders_lock_failed");
  // None of the refused commands wrote the file.
  EXPECT_FALSE(read_data_file("desktop_reminders.json").has_value());
}

TEST_F(ReminderCommands, FailedSaveKeepsTheChangeInMemory) {
  // A directory in the file's place makes the write fail.
  std::filesystem::create_directories(data_file("desktop_reminders.json") / "inside");
  EXPECT_EQ(schedule_desktop_task_reminder(handle(), *scheduler_, one_shot("a", kNow + 1), kClock).error(),
            "Is a directory (os error 21)");
  // The reminder stays in the table even though saving it failed.
  EXPECT_NE((**scheduler_->table().lock()).find("a"), nullptr);
}

}  // namespace
}  // namespace lintavel
