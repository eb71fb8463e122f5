#include <gtest/gtest.h>

#include <algorithm>

#include "reminders/storage/reminders_file.hpp"
#include "reminders_fixture.hpp"

namespace lintavel {
namespace {

using RemindersFile = testing::RemindersFixture;

TEST_F(RemindersFile, MissingFileLoadsEmptyAndWritesNothing) {
  auto loaded = load_reminders(shell_->app());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->get(), scheduler_.get());
  EXPECT_TRUE((**scheduler_->table().lock()).empty());
  EXPECT_FALSE(read_data_file("desktop_reminders.json").has_value());
}

TEST_F(RemindersFile, LaterDuplicateWinsAndNextSaveWritesOne) {
  write_data_file("desktop_reminders.json",
                  " [{\"id\":\"a\",\"title\":\"first\",\"body\":\"\",\"triggerAt\":1,\"repeatsDaily\":false},"
                  "[\"a\",\"second\",\"b\",2,true]]\n");
  ASSERT_TRUE(load_reminders(shell_->app()).ok());
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());
  EXPECT_EQ(read_data_file("desktop_reminders.json"),
            "[{\"id\":\"a\",\"title\":\"second\",\"body\":\"b\",\"triggerAt\":2,\"repeatsDaily\":true}]");
}

TEST_F(RemindersFile, LoadFailuresGiveTheReaderTextAndLeaveTheFile) {
  struct Case {
    std::string content, error;
  };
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
    EXPECT_EQ(read_data_file("desktop_reminders.json"), c.content);
  }
}

TEST_F(RemindersFile, SaveWritesTheWholeTableAndRecreatesTheFolder) {
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());
  EXPECT_EQ(read_data_file("desktop_reminders.json"), "[]");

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
  EXPECT_EQ((**scheduler_->table().lock()).size(), 1u);

  testing::poison(*scheduler_);
  EXPECT_EQ(save_reminders(handle(), *scheduler_).error(), "desktop_reminders_lock_failed");
}

TEST_F(RemindersFile, OlderSnapshotNeverOverwritesANewerOne) {
  auto older = scheduler_->snapshot();
  (*scheduler_->table().lock())
      ->insert_or_replace(
          DesktopReminder{.id = "new", .title = "", .body = "", .trigger_at = 0, .repeats_daily = false});
  ASSERT_TRUE(save_reminders(handle(), *scheduler_).ok());
  int writes = 0;
  auto skipped = scheduler_->write_if_newest(*older, [&] {
    ++writes;
    return ok_status();
  });
  EXPECT_TRUE(skipped.ok());
  EXPECT_EQ(writes, 0);
}

}  // namespace
}  // namespace lintavel
