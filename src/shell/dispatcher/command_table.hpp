// The twelve application commands and their selection by name.
#pragma once

#include <optional>
#include <string_view>

namespace lintavel {

enum class AppCommand {
  get_desktop_app_info,
  set_secure_auth_token,
  get_secure_auth_token,
  cancel_desktop_reminder,
  open_desktop_update_url,
  delete_secure_auth_token,
  show_desktop_notification,
  schedule_desktop_task_reminder,
  schedule_desktop_daily_reminder,
  get_desktop_task_reminder_config,
  save_desktop_task_reminder_config,
  remove_desktop_task_reminder_config,
};

// The command whose name equals `name` byte for byte; nothing for any other name.
// Picks the candidates by length first, so most foreign names cost one switch and no comparison.
[[nodiscard]] std::optional<AppCommand> select_app_command(std::string_view name) noexcept;

}  // namespace lintavel
