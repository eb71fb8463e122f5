/*
 * Checks the reminder commands through dispatch, with a DesktopReminderScheduler registered as
 * shell state. The tests show that scheduling and cancelling change the scheduler's table, and
 * that payload faults are wrapped like other argument faults and store nothing in the table or the
 * app folder. They also cover how task reminder settings are saved and read back. Without a
 * registered scheduler, the table commands report the missing state before reading their
 * arguments.
 */
#include <gtest/gtest.h>

#include "base/clock/clock.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"
#include "support/headless_fixture.hpp"

namespace lintavel {
namespace {

class ReminderDispatchTest : public testing_support::HeadlessCommandTest {
 protected:
  // The fixture keeps its own pointer to the scheduler so the tests can inspect the table the
  // commands change.
  void prepare(ShellBuilder& builder) override {
    scheduler_ = std::make_shared<DesktopReminderScheduler>();
    manage_state(builder, scheduler_);
  }
  // Counts entries while holding the table's lock; if lock() yields nothing, the count is 0.
  std::size_t reminders() {
    auto table = scheduler_->table().lock();
    return table ? (*table)->size() : 0;
  }
  // Dereferences the locked table without testing it, so it is used only after reminders have been
  // scheduled.
  const DesktopReminder* reminder(const std::string& id) {
    auto table = scheduler_->table().lock();
    return (*table)->find(id);
  }
  std::shared_ptr<DesktopReminderScheduler> scheduler_;
};

// Without a registered reminder table.
using UnmanagedReminderDispatchTest = testing_support::HeadlessCommandTest;

TEST_F(ReminderDispatchTest, ScheduleAndCancelThroughTheTable) {
  // One hour ahead (3,600,000 ms) in epoch milliseconds, so the reminder lies in the future.
  const auto later = std::to_string(now_epoch_millis() + 3'600'000);
  EXPECT_EQ(dispatch("schedule_desktop_task_reminder",
                     R"({"payload":{"id":"a","title":"t","body":"b","triggerAt":)" + later + "}}"),
            "ok null");
  // The array form, fields in declaration order.
  EXPECT_EQ(dispatch("schedule_desktop_daily_reminder", R"({"payload":["d","t2","b2",5]})"), "ok null");
  ASSERT_EQ(reminders(), 2u);
  EXPECT_FALSE(reminder("a")->repeats_daily);
  // The task command stores a one-time reminder and the daily command a repeating one.
  EXPECT_TRUE(reminder("d")->repeats_daily);

  // triggerAt 1 is one millisecond after the epoch, long past, so the scheduler refuses it and
  // adds nothing.
  EXPECT_EQ(dispatch("schedule_desktop_task_reminder",
                     R"({"payload":{"id":"p","title":"t","body":"b","triggerAt":1}})"),
            "error desktop_reminder_time_in_past");
  EXPECT_EQ(dispatch("cancel_desktop_reminder", R"({"reminderId":"a"})"), "ok null");
  // Cancelling an id that is not in the table still succeeds.
  EXPECT_EQ(dispatch("cancel_desktop_reminder", R"({"reminderId":"unknown"})"), "ok null");
  // Two were stored, "a" was cancelled and "p" was never added, which leaves one.
  EXPECT_EQ(reminders(), 1u);
}

TEST_F(ReminderDispatchTest, PayloadFailuresAreWrappedAndChangeNothing) {
  struct Case {
    const char* command;
    std::optional<std::string> args;
    std::string reply;
  };
  // Each reply puts the argument name and command first, then the inner fault, which names the
  // payload struct, a missing field or the byte-payload case.
  const Case cases[] = {
      {"schedule_desktop_task_reminder", "{}",
       "error invalid args `payload` for command `schedule_desktop_task_reminder`: command "
       "schedule_desktop_task_reminder missing required key payload"},
      {"schedule_desktop_task_reminder", R"({"payload":5})",
       "error invalid args `payload` for command `schedule_desktop_task_reminder`: invalid type: integer "
       "`5`, "
       "expected struct DesktopTaskReminderPayload"},
      {"schedule_desktop_task_reminder", R"({"payload":{"id":"a","title":"t","body":"b"}})",
       "error invalid args `payload` for command `schedule_desktop_task_reminder`: missing field "
       "`triggerAt`"},
      {"schedule_desktop_daily_reminder", R"({"payload":"x"})",
       "error invalid args `payload` for command `schedule_desktop_daily_reminder`: invalid type: string "
       "\"x\", "
       "expected struct DesktopDailyReminderPayload"},
      {"schedule_desktop_daily_reminder", std::nullopt,
       "error invalid args `payload` for command `schedule_desktop_daily_reminder`: command "
       "schedule_desktop_daily_reminder expected a value for key payload but the IPC call used a bytes "
       "payload"},
      {"cancel_desktop_reminder", R"({"reminderId":7})",
       "error invalid args `reminderId` for command `cancel_desktop_reminder`: invalid type: integer `7`, "
       "expected "
       "a string"},
      {"save_desktop_task_reminder_config", R"({"payload":5})",
       "error invalid args `payload` for command `save_desktop_task_reminder_config`: invalid type: integer "
       "`5`, "
       "expected struct DesktopTaskReminderConfigPayload"},
      {"save_desktop_task_reminder_config", R"({"payload":null})",
       "error invalid args `payload` for command `save_desktop_task_reminder_config`: invalid type: null, "
       "expected struct DesktopTaskReminderConfigPayload"},
      {"get_desktop_task_reminder_config", "[]",
       "error invalid args `taskId` for command `get_desktop_task_reminder_config`: command "
       "get_desktop_task_reminder_config missing required key taskId"},
      {"remove_desktop_task_reminder_config", std::nullopt,
       "error invalid args `taskId` for command `remove_desktop_task_reminder_config`: command "
       "remove_desktop_task_reminder_config expected a value for key taskId but the IPC call used a bytes "
       "payload"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dispatch(c.command, c.args), c.reply) << c.command << " " << c.args.value_or("<bytes>");
  }
  // No failed call touched the table or either file in the app folder.
  EXPECT_EQ(reminders(), 0u);
  EXPECT_FALSE(std::filesystem::exists(app_folder() / "desktop_reminders.json"));
  EXPECT_FALSE(std::filesystem::exists(app_folder() / "desktop_task_reminder_configs.json"));
}

TEST_F(ReminderDispatchTest, TaskSettingRepliesAreTheRecordOrNull) {
  EXPECT_EQ(dispatch("get_desktop_task_reminder_config", R"({"taskId":"t1"})"), "ok null");
  EXPECT_EQ(dispatch("save_desktop_task_reminder_config",
                     R"({"payload":{"taskId":"t1","enabled":true,"mode":"before","minutesBefore":900}})"),
            "ok null");
  // minutesBefore 900 comes back as 720, and a timeAt left out of the object comes back as null.
  EXPECT_EQ(dispatch("get_desktop_task_reminder_config", R"({"taskId":"t1"})"),
            R"(ok {"taskId":"t1","enabled":true,"mode":"before","minutesBefore":720,"timeAt":null})");
  // The array form gives the fields in order: taskId, enabled, mode, minutesBefore, timeAt. Its -3
  // comes back as 0.
  EXPECT_EQ(dispatch("save_desktop_task_reminder_config", R"({"payload":["t2",false,"at",-3,"09:30"]})"),
            "ok null");
  EXPECT_EQ(dispatch("get_desktop_task_reminder_config", R"({"taskId":"t2"})"),
            R"(ok {"taskId":"t2","enabled":false,"mode":"at","minutesBefore":0,"timeAt":"09:30"})");
  EXPECT_EQ(dispatch("remove_desktop_task_reminder_config", R"({"taskId":"t1"})"), "ok null");
  // After removal the read gives null again, as for a task that was never saved.
  EXPECT_EQ(dispatch("get_desktop_task_reminder_config", R"({"taskId":"t1"})"), "ok null");
}

// "{}" would fail on its payload, so getting the state error shows the scheduler is looked up
// first. That error is not wrapped in "invalid args".
TEST_F(UnmanagedReminderDispatchTest, MissingTableIsReportedBeforeThePayloadAndUnwrapped) {
  for (const char* command :
       {"schedule_desktop_task_reminder", "schedule_desktop_daily_reminder", "cancel_desktop_reminder"}) {
    EXPECT_EQ(dispatch(command, "{}"),
              std::string("error state not managed for field `scheduler` on command `") + command +
                  "`. You must call `.manage()` before using this command");
  }
  // The task settings do not use the table.
  EXPECT_EQ(dispatch("get_desktop_task_reminder_config", R"({"taskId":"t"})"), "ok null");
}

}  // namespace
}  // namespace lintavel
