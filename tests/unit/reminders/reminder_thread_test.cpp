#include <gtest/gtest.h>

#include <new>
#include <thread>

#include "reminders/commands/reminder_commands.hpp"
#include "reminders/thread/reminder_thread.hpp"
#include "reminders_fixture.hpp"

namespace lintavel {
namespace {

using ReminderThread = testing::RemindersFixture;

// An exception that escapes a tick ends the thread, not the program, and leaves the table poisoned:
// the reminder commands refuse from then on.
TEST_F(ReminderThread, ExceptionEscapingATickPoisonsTheTableAndEndsOnlyTheThread) {
  (*scheduler_->table().lock())
      ->insert_or_replace(DesktopReminder{
          .id = "due", .title = "t", .body = "b", .trigger_at = now_epoch_millis(), .repeats_daily = false});
  int notifications = 0;
  std::thread ticker(reminder_thread_loop, handle(), scheduler_,
                     [&](const std::string&, const std::string&) -> Status {
                       ++notifications;
                       throw std::bad_alloc();
                     });
  ticker.join();  // returns only because the tick failed

  EXPECT_EQ(notifications, 1);
  EXPECT_TRUE(scheduler_->table().poisoned());
  auto refused = schedule_desktop_daily_reminder(
      handle(), *scheduler_, {.id = "d", .title = "t", .body = "b", .next_trigger_at = 0});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "desktop_reminders_lock_failed");
}

}  // namespace
}  // namespace lintavel
