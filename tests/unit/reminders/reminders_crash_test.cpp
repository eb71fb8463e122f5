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

int temporaries_in(const std::filesystem::path& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    count += entry.path().filename().string().starts_with("desktop_reminders.json.tmp-") ? 1 : 0;
  }
  return count;
}

// A process killed at any moment while saving leaves a file that reads back as one whole table, and
// what its save left behind is gone after the next start.
TEST_F(RemindersCrash, KilledSaverLeavesOldOrNewFileAndNoTemporaryAfterTheNextStart) {
  constexpr int kReminders = 5'000;
  fill(*scheduler_, "first", kReminders);
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 30'000);
  int kills_mid_save = 0;
  int left_now = 0;
  // At least 200 kills, and more (a bounded number) until the last one cut a save short.
  for (int round = 0; round < 200 || (left_now == 0 && round < 300); ++round) {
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
    left_now = temporaries_in(data_folder());
    kills_mid_save += left_now > 0 ? 1 : 0;
    // Each run's first save sweeps what earlier runs left: they never pile up.
    ASSERT_LE(left_now, 1) << "round " << round;

    auto text = read_data_file("desktop_reminders.json");
    ASSERT_TRUE(text.has_value());
    auto reminders = parse_reminder_list(*text);
    ASSERT_TRUE(reminders.ok()) << "round " << round << ": " << json_error_text(reminders.error());
    ASSERT_GE(reminders->size(), static_cast<std::size_t>(kReminders - 2));
    const std::string& title = reminders->front().title;
    for (const DesktopReminder& r : *reminders) ASSERT_EQ(r.title, title) << "round " << round;
  }
  EXPECT_GT(kills_mid_save, 0) << "no kill landed inside a save";
  EXPECT_EQ(left_now, 1) << "the last kill did not cut a save short";

  fill(*scheduler_, "", 0);
  ASSERT_TRUE(load_reminders(shell_->app()).ok());
  EXPECT_EQ(temporaries_in(data_folder()), 0);
  RecordProperty("kills_that_cut_a_save_short", kills_mid_save);
}

}  // namespace
}  // namespace lintavel
