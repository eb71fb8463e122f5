/*
 * Tests the task reminder settings commands on desktop_task_reminder_configs.json, a JSON object
 * keyed by task id. get reads it, and save and remove rewrite it. The tests cover a missing file,
 * clamping of minutes_before on save, lookup by key rather than by taskId, and a damaged file or
 * FIFO failing every command while staying in place. They also cover the start-up sweep that
 * removes only the temporaries of settings saves.
 */
#include <gtest/gtest.h>

#include <set>

#include "../support/special_nodes.hpp"
#include "reminders/settings/task_reminder_settings.hpp"
#include "reminders_fixture.hpp"

namespace lintavel {
namespace {

using TaskReminderSettings = testing::RemindersFixture;

constexpr std::string_view kFile = "desktop_task_reminder_configs.json";

// An enabled "before" setting with the given minutes and optional time of day.
DesktopTaskReminderConfigPayload payload(std::string task, std::int64_t minutes,
                                         std::optional<std::string> time_at = std::nullopt) {
  return {.task_id = std::move(task),
          .enabled = true,
          .mode = "before",
          .minutes_before = minutes,
          .time_at = std::move(time_at)};
}

TEST_F(TaskReminderSettings, NoFileMeansNoSettingsAndRemoveWritesNothing) {
  auto got = get_desktop_task_reminder_config(handle(), "t");
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_FALSE(got->has_value());
  // Removing from a missing file succeeds and creates no file.
  EXPECT_TRUE(remove_desktop_task_reminder_config(handle(), "t").ok());
  EXPECT_FALSE(read_data_file(kFile).has_value());
}

TEST_F(TaskReminderSettings, SaveBoundsMinutesAndReplaces) {
  struct Case {
    std::int64_t given, stored;
  };
  // Save clamps minutes to the range 0 to 720: -5 becomes 0, 721 becomes 720, and the int64
  // minimum becomes 0.
  for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{720, 720}, Case{721, 720},
                       Case{std::numeric_limits<std::int64_t>::min(), 0}}) {
    ASSERT_TRUE(save_desktop_task_reminder_config(handle(), payload("t", c.given)).ok());
    auto got = get_desktop_task_reminder_config(handle(), "t");
    ASSERT_TRUE(got.ok() && got->has_value());
    EXPECT_EQ((*got)->minutes_before, c.stored) << c.given;
  }
  // An empty task id is an ordinary key. The file then holds both entries, with "t" carrying the
  // last stored value of 0 and a null timeAt.
  ASSERT_TRUE(save_desktop_task_reminder_config(handle(), payload("", 30, "08:00")).ok());
  EXPECT_EQ(
      read_data_file(kFile),
      "{\"\":{\"taskId\":\"\",\"enabled\":true,\"mode\":\"before\",\"minutesBefore\":30,\"timeAt\":\"08:00\"}"
      ","
      "\"t\":{\"taskId\":\"t\",\"enabled\":true,\"mode\":\"before\",\"minutesBefore\":0,\"timeAt\":null}}");
}

TEST_F(TaskReminderSettings, RemovingTheLastSettingLeavesAnEmptyObject) {
  ASSERT_TRUE(save_desktop_task_reminder_config(handle(), payload("t", 10)).ok());
  ASSERT_TRUE(remove_desktop_task_reminder_config(handle(), "t").ok());
  // Removing the last entry leaves an empty object; the file itself stays.
  EXPECT_EQ(read_data_file(kFile), "{}");
}

TEST_F(TaskReminderSettings, LookupIsByMemberName) {
  // The hand-written entry sits under key "member" with taskId "inner". Its minutesBefore is -3
  // and it has no timeAt member.
  write_data_file(kFile,
                  "{\"member\":{\"taskId\":\"inner\",\"enabled\":false,\"mode\":\"\",\"minutesBefore\":-3}}");
  auto got = get_desktop_task_reminder_config(handle(), "member");
  ASSERT_TRUE(got.ok() && got->has_value());
  EXPECT_EQ((*got)->task_id, "inner");
  // Reading does not clamp, so -3 comes back as written.
  EXPECT_EQ((*got)->minutes_before, -3);
  EXPECT_FALSE((*got)->time_at.has_value());
  // A lookup by the taskId value finds nothing, because only the key is used.
  EXPECT_FALSE(get_desktop_task_reminder_config(handle(), "inner")->has_value());
}

TEST_F(TaskReminderSettings, DamagedFileFailsEveryCommandAndStays) {
  // An array where an object belongs.
  write_data_file(kFile, "[]");
  const std::string error = "invalid type: sequence, expected a map at line 1 column 0";
  EXPECT_EQ(get_desktop_task_reminder_config(handle(), "t").error(), error);
  EXPECT_EQ(save_desktop_task_reminder_config(handle(), payload("t", 1)).error(), error);
  EXPECT_EQ(remove_desktop_task_reminder_config(handle(), "t").error(), error);
  // None of the failing commands rewrote the file.
  EXPECT_EQ(read_data_file(kFile), "[]");
}

// A FIFO as the settings file, or a link to one: every command answers the file error at once and
// the FIFO stays.
TEST_F(TaskReminderSettings, FifoFailsEveryCommandWithoutWaitingAndStays) {
  const test_support::HangGuard guard(20);
  std::filesystem::create_directories(data_folder());
  ASSERT_TRUE(test_support::make_special_node(root_ / "pipe", test_support::NodeKind::fifo));
  // The settings file is a link to a FIFO outside the data folder.
  std::filesystem::create_symlink(root_ / "pipe", data_file(kFile));
  const std::string error = "not a regular file: a named pipe";
  EXPECT_EQ(get_desktop_task_reminder_config(handle(), "t").error(), error);
  EXPECT_EQ(save_desktop_task_reminder_config(handle(), payload("t", 1)).error(), error);
  EXPECT_EQ(remove_desktop_task_reminder_config(handle(), "t").error(), error);
  // Both the FIFO and the link to it are left as they were.
  EXPECT_EQ(std::filesystem::symlink_status(root_ / "pipe").type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(data_file(kFile)));
}

TEST_F(TaskReminderSettings, StartSweepTakesOnlyTheTemporariesOfSettingsSaves) {
  // A temporary left by a settings save, which the sweep removes.
  write_data_file(".desktop_task_reminder_configs.json.lintavel-save-Ab3xZ9", "{}");
  // A name that only resembles a settings temporary, and a temporary of the reminders file, are
  // both left alone.
  const std::set<std::string> kept = {"desktop_task_reminder_configs.json.tmp-backup",
                                      ".desktop_reminders.json.lintavel-save-Ab3xZ9"};
  for (const std::string& name : kept) write_data_file(name, "mine");
  remove_stray_task_reminder_config_temporaries(handle());
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(data_folder()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, kept);
}

}  // namespace
}  // namespace lintavel
