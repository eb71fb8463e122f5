#include <utility>

#include "app/startup/startup.hpp"
#include "reminders/settings/task_reminder_settings.hpp"
#include "reminders/storage/reminders_file.hpp"
#include "reminders/thread/reminder_thread.hpp"
#include "shell/commands/notification.hpp"
#include "shell/tray/tray.hpp"
#include "shell/windows/windows.hpp"

namespace lintavel {

Status setup_application(ShellApp& app) {
  const ShellHandle& handle = app.handle();
  auto scheduler = load_reminders(app);
  if (!scheduler) return std::move(scheduler).take_error();
  // The settings file is read only by its commands, so its start-time sweep is done here.
  remove_stray_task_reminder_config_temporaries(handle);
  auto notify = [handle](const std::string& title, const std::string& body) {
    return show_notification(handle, title, body);
  };
  // A reminder thread that cannot start ends the process with its own message, not as a set-up error.
  if (auto status = start_reminder_thread(handle, std::move(scheduler).value(), std::move(notify)); !status) {
    exit_fatally(status.error());
  }
  if (auto status = create_splash_window(app); !status) return status;
  auto context = get_state<const BuiltInContext>(handle);
  auto main_window = create_main_window(app, context->web_app_origin);
  if (!main_window) return std::move(main_window).take_error();
  install_main_close_behaviour(*main_window);
  return create_tray(app, embedded_tray_light_image());
}

}  // namespace lintavel
