#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "reminders/commands/reminder_commands.hpp"
#include "reminders/storage/reminders_file.hpp"
#include "reminders/thread/reminder_thread.hpp"
#include "reminders_fixture.hpp"

namespace lintavel {
namespace {

using RemindersRace = testing::RemindersFixture;

// The main thread schedules and cancels while a second thread ticks; afterwards the file holds
// exactly the table.
TEST_F(RemindersRace, CommandsAndTicksShareOneTable) {
  std::atomic<bool> done{false};
  std::atomic<int> notifications{0};
  std::thread ticker([&] {
    while (!done.load()) {
      process_due_reminders(handle(), *scheduler_, [&](const std::string&, const std::string&) {
        notifications.fetch_add(1);
        return ok_status();
      });
    }
  });
  const ShellHandle shell = handle();
  // EXPECT, not ASSERT: the ticker must be joined whatever happens. 50 ms ahead stays in the future
  // for the command's own clock reading even under a sanitizer, and falls due within the run.
  for (int i = 0; i < 300; ++i) {
    const std::string id = "r" + std::to_string(i % 17);
    const std::int64_t now = now_epoch_millis();
    if (i % 3 == 0) {
      EXPECT_TRUE(schedule_desktop_task_reminder(
                      shell, *scheduler_,
                      DesktopTaskReminderPayload{.id = id, .title = "t", .body = "b", .trigger_at = now + 50})
                      .ok());
    } else if (i % 3 == 1) {
      EXPECT_TRUE(
          schedule_desktop_daily_reminder(
              shell, *scheduler_,
              DesktopDailyReminderPayload{.id = id, .title = "t", .body = "b", .next_trigger_at = now - 5})
              .ok());
    } else {
      EXPECT_TRUE(cancel_desktop_reminder(shell, *scheduler_, id).ok());
    }
  }
  done.store(true);
  ticker.join();
  EXPECT_GT(notifications.load(), 0);

  ASSERT_TRUE(save_reminders(shell, *scheduler_).ok());
  auto text = read_data_file("desktop_reminders.json");
  ASSERT_TRUE(text.has_value());
  auto from_file = parse_reminder_list(*text);
  ASSERT_TRUE(from_file.ok());
  auto snapshot = scheduler_->snapshot();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(from_file->size(), snapshot->reminders.size());
}

}  // namespace
}  // namespace lintavel
