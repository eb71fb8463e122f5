#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>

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

std::set<std::string> temporaries_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(".desktop_reminders.json.lintavel-save-")) names.insert(std::move(name));
  }
  return names;
}

// Waits (a bounded time) until a temporary that is not in `earlier` appears: a save has begun.
void wait_for_a_new_temporary(const std::filesystem::path& folder, const std::set<std::string>& earlier) {
  for (int poll = 0; poll < 100'000; ++poll) {
    for (const std::string& name : temporaries_in(folder)) {
      if (!earlier.contains(name)) return;
    }
    ::usleep(100);
  }
}

// A process killed at any moment while saving leaves a file that reads back as one whole table, and
// what its save left behind is gone after the next start.
TEST_F(RemindersCrash, KilledSaverLeavesOldOrNewFileAndNoTemporaryAfterTheNextStart) {
  constexpr int kReminders = 5'000;
  fill(*scheduler_, "first", kReminders);
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 3'000);
  int kills_mid_save = 0;
  std::size_t left_now = 0;
  // At least 200 kills, and more (a bounded number) until the last one cut a save short.
  for (int round = 0; round < 200 || (left_now == 0 && round < 300); ++round) {
    const std::set<std::string> earlier = temporaries_in(data_folder());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        fill(*scheduler_, i % 2 == 0 ? "second" : "first", kReminders - i % 3);
        (void)save_reminders(handle(), *scheduler_);
      }
    }
    // Killed a moment after its save began: inside the write, the flush, the rename or just after.
    wait_for_a_new_temporary(data_folder(), earlier);
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    left_now = temporaries_in(data_folder()).size();
    kills_mid_save += left_now > 0 ? 1 : 0;
    // Each run's first save sweeps what earlier runs left: they never pile up.
    ASSERT_LE(left_now, 1u) << "round " << round;

    auto text = read_data_file("desktop_reminders.json");
    ASSERT_TRUE(text.has_value());
    auto reminders = parse_reminder_list(*text);
    ASSERT_TRUE(reminders.ok()) << "round " << round << ": " << json_error_text(reminders.error());
    ASSERT_GE(reminders->size(), static_cast<std::size_t>(kReminders - 2));
    const std::string& title = reminders->front().title;
    for (const DesktopReminder& r : *reminders) ASSERT_EQ(r.title, title) << "round " << round;
  }
  EXPECT_GT(kills_mid_save, 0) << "no kill landed inside a save";
  EXPECT_EQ(left_now, 1u) << "the last kill did not cut a save short";

  fill(*scheduler_, "", 0);
  ASSERT_TRUE(load_reminders(shell_->app()).ok());
  EXPECT_EQ(temporaries_in(data_folder()), std::set<std::string>{});
  RecordProperty("kills_that_cut_a_save_short", kills_mid_save);
}

}  // namespace
}  // namespace lintavel
