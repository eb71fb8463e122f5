#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "reminders/storage/reminders_file.hpp"
#include "reminders_fixture.hpp"

namespace lintavel {
namespace {

using RemindersCrash = testing::RemindersFixture;

void fill(DesktopReminderScheduler& scheduler, std::string_view title, int count) {
  auto table = scheduler.table().lock();
  (*table)->clear();
  for (int i = 0; i < count; ++i) {
    std::string id = "reminder-" + std::to_string(i);
    (*table)->insert_or_replace(DesktopReminder{
        .id = id, .title = std::string(title), .body = "body", .trigger_at = i, .repeats_daily = i % 2 == 0});
  }
}

// A process killed at any moment while saving leaves a file that reads back as one whole table.
TEST_F(RemindersCrash, KilledSaverLeavesOldOrNewFile) {
  constexpr int kReminders = 5'000;
  fill(*scheduler_, "first", kReminders);
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 30'000);
  for (int round = 0; round < 200; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        fill(*scheduler_, i % 2 == 0 ? "second" : "first", kReminders - i % 3);
        (void)save_reminders(handle(), *scheduler_);
      }
    }
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    auto text = read_data_file("desktop_reminders.json");
    ASSERT_TRUE(text.has_value());
    auto reminders = parse_reminder_list(*text);
    ASSERT_TRUE(reminders.ok()) << "round " << round << ": " << json_error_text(reminders.error());
    ASSERT_GE(reminders->size(), static_cast<std::size_t>(kReminders - 2));
    const std::string& title = reminders->front().title;
    for (const DesktopReminder& r : *reminders) ASSERT_EQ(r.title, title) << "round " << round;
  }
}

}  // namespace
}  // namespace lintavel
