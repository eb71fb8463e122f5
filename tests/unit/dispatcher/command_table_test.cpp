/*
 * Checks that select_app_command maps each of the twelve command names to its own AppCommand and
 * returns nothing for every other string: names off by case, whitespace or one character, names
 * with a suffix or a NUL, and runs of 'a' at each length below 64 that no name has.
 */
#include "shell/dispatcher/command_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lintavel {
namespace {

TEST(SelectAppCommand, EachNameReachesItsOwnCommand) {
  const std::pair<std::string_view, AppCommand> names[] = {
      {"get_desktop_app_info", AppCommand::get_desktop_app_info},
      {"set_secure_auth_token", AppCommand::set_secure_auth_token},
      {"get_secure_auth_token", AppCommand::get_secure_auth_token},
      {"cancel_desktop_reminder", AppCommand::cancel_desktop_reminder},
      {"open_desktop_update_url", AppCommand::open_desktop_update_url},
      {"delete_secure_auth_token", AppCommand::delete_secure_auth_token},
      {"show_desktop_notification", AppCommand::show_desktop_notification},
      {"schedule_desktop_task_reminder", AppCommand::schedule_desktop_task_reminder},
      {"schedule_desktop_daily_reminder", AppCommand::schedule_desktop_daily_reminder},
      {"get_desktop_task_reminder_config", AppCommand::get_desktop_task_reminder_config},
      {"save_desktop_task_reminder_config", AppCommand::save_desktop_task_reminder_config},
      {"remove_desktop_task_reminder_config", AppCommand::remove_desktop_task_reminder_config},
  };
  // ASSERT rather than EXPECT, because dereferencing an empty result on the next line would not be
  // valid.
  for (const auto& [name, command] : names) {
    const auto found = select_app_command(name);
    ASSERT_TRUE(found.has_value()) << name;
    EXPECT_EQ(*found, command) << name;
  }
}

TEST(SelectAppCommand, NearMissesAreNotCommands) {
  // Each trailing number is the length of that string. The NUL case is built with an explicit size
  // of 21, so the NUL belongs to the name instead of ending it.
  const std::string_view names[] = {
      "",
      "Get_desktop_app_info",
      "GET_DESKTOP_APP_INFO",
      "get_desktop_app_info ",
      " get_desktop_app_info",
      "get_desktop_app_inf",
      "get_desktop_app_info\n",
      "xet_secure_auth_token",
      "get_secure_auth_tokeN",
      "open_desktop_update_urx",
      "cancel_desktop_reminde_",
      "plugin:notification|notify",
      "get_desktop_app_info_x",                // 22
      "show_desktop_notification_",            // 26
      "schedule_desktop_task_reminders",       // 31, not the daily one
      "remove_desktop_task_reminder_confi",    // 34
      "remove_desktop_task_reminder_config_",  // 36
      "get_desktop_app_info%20",
      std::string_view("get_desktop_app_info\0", 21),
  };
  for (const auto name : names)
    EXPECT_FALSE(select_app_command(name).has_value()) << testing::PrintToString(name);
  for (std::size_t length = 0; length < 64; ++length) {
    // The skipped lengths are 20, 21, 23 to 25, 30 to 33 and 35, exactly the lengths of the twelve
    // names above. Lengths 22 and 34 belong to no name, so they stay in, and every run of 'a'
    // tested here must be refused.
    if ((length >= 20 && length <= 25 && length != 22) || (length >= 30 && length <= 35 && length != 34))
      continue;
    EXPECT_FALSE(select_app_command(std::string(length, 'a')).has_value()) << length;
  }
}

}  // namespace
}  // namespace lintavel
