/*
 * Tests how load_reminders and save_reminders move desktop_reminders.json, and how the scheduler
 * orders its writes. A load must leave a missing, damaged or FIFO file as it found it and return
 * readable error text. A save writes the whole table, recreates the data folder, writes through a
 * symbolic link and refuses an immutable file. write_if_newest is checked for skipping a stale
 * snapshot, and close_saves for waiting on a write under way and blocking later ones. The last
 * test runs the same link and immutable checks on the task reminder settings file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "../support/immutable_file.hpp"
#include "../support/special_nodes.hpp"
#include "reminders/commands/reminder_commands.hpp"
#include "reminders/settings/task_reminder_settings.hpp"
#include "reminders/storage/reminders_file.hpp"
#include "reminders_fixture.hpp"

namespace lintavel {
namespace {

using RemindersFile = testing::RemindersFixture;

TEST_F(RemindersFile, MissingFileLoadsEmptyAndWritesNothing) {
  auto loaded = load_reminders(shell_->app());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // The load hands back the scheduler the fixture registered with the shell, not a new one.
  EXPECT_EQ(loaded->get(), scheduler_.get());
  EXPECT_TRUE((**scheduler_->table().lock()).empty());
  // Loading from a missing file creates nothing.
  EXPECT_FALSE(read_data_file("desktop_reminders.json").has_value());
}

TEST_F(RemindersFile, LaterDuplicateWinsAndNextSaveWritesOne) {
  // The file mixes an object row and an array row for the same id. Both forms are read, and the
  // later row replaces the earlier one. Leading whitespace and a trailing newline are accepted.
  write_data_file("desktop_reminders.json",
                  " [{\"id\":\"a\",\"title\":\"first\",\"body\":\"\",\"triggerAt\":1,\"repeatsDaily\":false},"
                  "[\"a\",\"second\",\"b\",2,true]]\n");
  ASSERT_TRUE(load_reminders(shell_->app()).ok());
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());
  // The save writes the surviving "a" once, in object form.
  EXPECT_EQ(read_data_file("desktop_reminders.json"),
            "[{\"id\":\"a\",\"title\":\"second\",\"body\":\"b\",\"triggerAt\":2,\"repeatsDaily\":true}]");
}

TEST_F(RemindersFile, LoadFailuresGiveTheReaderTextAndLeaveTheFile) {
  struct Case {
    std::string content, error;
  };
  // Each case pairs bad content with the error text expected, including line and column.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[{\"id\":\"a\"}]", "missing field `title` at line 1 column 11"},
  };
  for (const Case& c : cases) {
    write_data_file("desktop_reminders.json", c.content);
    auto loaded = load_reminders(shell_->app());
    ASSERT_FALSE(loaded.ok()) << c.content;
    EXPECT_EQ(loaded.error(), c.error);
    // A failed load leaves the file's bytes untouched.
    EXPECT_EQ(read_data_file("desktop_reminders.json"), c.content);
  }
}

// A FIFO in the file's place fails the load at once with the file error's text, and stays.
TEST_F(RemindersFile, LoadRefusesAFifoWithoutWaitingOnIt) {
  const test_support::HangGuard guard(20);
  std::filesystem::create_directories(data_folder());
  ASSERT_TRUE(
      test_support::make_special_node(data_file("desktop_reminders.json"), test_support::NodeKind::fifo));
  auto loaded = load_reminders(shell_->app());
  ASSERT_FALSE(loaded.ok());
  // The FIFO is reported as not a regular file and is left in place.
  EXPECT_EQ(loaded.error(), "not a regular file: a named pipe");
  EXPECT_EQ(std::filesystem::symlink_status(data_file("desktop_reminders.json")).type(),
            std::filesystem::file_type::fifo);
}

TEST_F(RemindersFile, SaveWritesTheWholeTableAndRecreatesTheFolder) {
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());
  // An empty table saves as "[]" and creates the file.
  EXPECT_EQ(read_data_file("desktop_reminders.json"), "[]");

  // With the whole data folder removed, the next save has to recreate it.
  std::filesystem::remove_all(data_folder());
  {
    auto table = scheduler_->table().lock();
    (*table)->insert_or_replace(
        DesktopReminder{.id = "x", .title = "t", .body = "b", .trigger_at = -5, .repeats_daily = false});
    (*table)->insert_or_replace(
        DesktopReminder{.id = "y", .title = "t", .body = "b", .trigger_at = 7, .repeats_daily = true});
  }
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());
  auto text = read_data_file("desktop_reminders.json");
  ASSERT_TRUE(text.has_value());
  auto reread = parse_reminder_list(*text);
  ASSERT_TRUE(reread.ok());
  std::vector<std::string> ids;
  for (const auto& r : *reread) ids.push_back(r.id);
  // The test doesn't fix the order of rows in the file, so the ids are sorted before comparing.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"x", "y"}));
}

TEST_F(RemindersFile, SaveFailuresKeepTheTable) {
  // A folder where the file belongs: the write fails with the file error's text.
  std::filesystem::create_directories(data_file("desktop_reminders.json") / "inside");
  (*scheduler_->table().lock())
      ->insert_or_replace(
          DesktopReminder{.id = "x", .title = "", .body = "", .trigger_at = 0, .repeats_daily = false});
  auto saved = save_reminders(handle(), *scheduler_);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  // The failed save left the table's reminder in memory.
  EXPECT_EQ((**scheduler_->table().lock()).size(), 1u);

  testing::poison(*scheduler_);
  // A poisoned table makes the save fail on the lock.
  EXPECT_EQ(save_reminders(handle(), *scheduler_).error(), "desktop_reminders_lock_failed");
}

TEST_F(RemindersFile, OlderSnapshotNeverOverwritesANewerOne) {
  // The snapshot is taken before the insert and the save that follows, so it is older than what is
  // on disk.
  auto older = scheduler_->snapshot();
  (*scheduler_->table().lock())
      ->insert_or_replace(
          DesktopReminder{.id = "new", .title = "", .body = "", .trigger_at = 0, .repeats_daily = false});
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());
  int writes = 0;
  // write_if_newest with the older snapshot returns ok but never runs the write callback.
  auto skipped = scheduler_->write_if_newest(*older, [&] {
    ++writes;
    return ok_status();
  });
  EXPECT_TRUE(skipped.ok());
  EXPECT_EQ(writes, 0);
}

// At the end of the process a save under way is waited for, and none begins after it.
TEST_F(RemindersFile, ClosingSavesWaitsForTheSaveUnderWay) {
  auto snapshot = scheduler_->snapshot();
  std::promise<void> writing;
  std::promise<void> finish;
  std::atomic<bool> written{false};
  // The saver thread blocks inside its write callback until finish is set.
  std::thread saver([&] {
    auto status = scheduler_->write_if_newest(*snapshot, [&] {
      writing.set_value();
      finish.get_future().wait();
      written = true;
      return ok_status();
    });
    EXPECT_TRUE(status.ok());
  });
  writing.get_future().wait();
  // close_saves runs on another thread so the test can see whether it blocks.
  auto closed = std::async(std::launch::async, [&] { scheduler_->close_saves(); });
  // It is still waiting after 50 ms, because the write has not finished.
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  finish.set_value();
  // Once the write is released, close_saves returns, and only after the write completed.
  closed.wait();
  EXPECT_TRUE(written);
  saver.join();

  int later_writes = 0;
  // After close_saves even a fresh snapshot's write is skipped, and it still reports ok.
  auto later = scheduler_->write_if_newest(*scheduler_->snapshot(), [&] {
    ++later_writes;
    return ok_status();
  });
  EXPECT_TRUE(later.ok());
  EXPECT_EQ(later_writes, 0);
}

using test_support::set_immutable;

// Both files of the reminders: a save goes through a symbolic link the user put in the data folder,
// and a file the user made unwritable is refused and kept.
TEST_F(RemindersFile, SavesFollowLinksAndRefuseUnwritableFiles) {
  struct Case {
    std::string_view file;
    std::function<Status()> save;
    std::string_view written;
    std::string_view by_hand;  // valid content other than what the save writes
  };
  // Cancelling an unknown id saves "[]"; saving a config writes an object keyed by the task id.
  const Case cases[] = {
      {"desktop_reminders.json", [&] { return cancel_desktop_reminder(handle(), *scheduler_, "none"); }, "[]",
       "[ ]"},
      {"desktop_task_reminder_configs.json",
       [&] {
         return save_desktop_task_reminder_config(
             handle(), {.task_id = "t", .enabled = false, .mode = "", .minutes_before = 0, .time_at = {}});
       },
       R"({"t":{"taskId":"t","enabled":false,"mode":"","minutesBefore":0,"timeAt":null}})", "{ }"},
  };
  for (const Case& c : cases) {
    // The real file lives outside the data folder and is linked into it.
    const std::filesystem::path kept_elsewhere = root_ / "synced" / c.file;
    std::filesystem::create_directories(kept_elsewhere.parent_path());
    std::filesystem::create_directories(data_folder());
    std::ofstream(kept_elsewhere) << c.by_hand;
    std::filesystem::create_symlink(kept_elsewhere, data_file(c.file));

    auto saved = c.save();
    ASSERT_TRUE(saved.ok()) << c.file << ": " << saved.error();
    // The link is kept as a link, and the saved text is read back through it.
    EXPECT_TRUE(std::filesystem::is_symlink(data_file(c.file))) << c.file;
    EXPECT_EQ(read_data_file(c.file), c.written) << c.file;

    std::filesystem::remove(data_file(c.file));
    write_data_file(c.file, c.by_hand);
    // Some filesystems have no immutable flag, and then the rest of the test is skipped.
    if (!set_immutable(data_file(c.file), true)) GTEST_SKIP() << "no immutable flag here";
    auto refused = c.save();
    // The flag is cleared before the checks, so the file can still be removed afterwards.
    set_immutable(data_file(c.file), false);
    ASSERT_FALSE(refused.ok()) << c.file;
    EXPECT_EQ(refused.error(), "Operation not permitted (os error 1)") << c.file;
    // The refused save left the hand-written content unchanged.
    EXPECT_EQ(read_data_file(c.file), c.by_hand) << c.file;
    std::filesystem::remove(data_file(c.file));
  }
}

}  // namespace
}  // namespace lintavel
