/*
 * Maps a command name to its AppCommand by switching on the name's length, then comparing only the
 * names of that length.
 */
#include "shell/dispatcher/command_table.hpp"

namespace lintavel {

std::optional<AppCommand> select_app_command(std::string_view name) noexcept {
  // Returns the command only on an exact byte match, so an unknown name of the same length yields
  // nothing.
  const auto match = [name](std::string_view candidate, AppCommand command) -> std::optional<AppCommand> {
    if (name == candidate) return command;
    return std::nullopt;
  };
  switch (name.size()) {
    case 20:
      return match("get_desktop_app_info", AppCommand::get_desktop_app_info);
    // Two names are 21 bytes long: "get_secure_auth_token" fails the first comparison and matches
    // the second.
    case 21:
      if (auto found = match("set_secure_auth_token", AppCommand::set_secure_auth_token)) return found;
      return match("get_secure_auth_token", AppCommand::get_secure_auth_token);
    case 23:
      if (auto found = match("cancel_desktop_reminder", AppCommand::cancel_desktop_reminder)) return found;
      return match("open_desktop_update_url", AppCommand::open_desktop_update_url);
    case 24:
      return match("delete_secure_auth_token", AppCommand::delete_secure_auth_token);
    case 25:
      return match("show_desktop_notification", AppCommand::show_desktop_notification);
    case 30:
      return match("schedule_desktop_task_reminder", AppCommand::schedule_desktop_task_reminder);
    case 31:
      return match("schedule_desktop_daily_reminder", AppCommand::schedule_desktop_daily_reminder);
    case 32:
      return match("get_desktop_task_reminder_config", AppCommand::get_desktop_task_reminder_config);
    case 33:
      return match("save_desktop_task_reminder_config", AppCommand::save_desktop_task_reminder_config);
    case 35:
      return match("remove_desktop_task_reminder_config", AppCommand::remove_desktop_task_reminder_config);
    // Any length with no command, such as 22, returns nothing without a comparison. A new command
    // needs its name added under the case for its own length.
    default:
      return std::nullopt;
  }
}

}  // namespace lintavel
