#include "app/startup/seams.hpp"
#include "app/startup/startup.hpp"
#include "shell/tray/tray.hpp"
#include "shell/windows/windows.hpp"

namespace lintavel {

Status setup_application(ShellApp& app) {
  const auto& handle = app.handle();
  if (auto status = load_reminders(handle); !status) return status;
  if (auto status = start_reminder_thread(handle); !status) return status;
  if (auto status = create_splash_window(app); !status) return status;
  auto context = get_state<const BuiltInContext>(handle);
  auto main_window = create_main_window(app, context->web_app_origin);
  if (!main_window) return std::move(main_window).take_error();
  install_main_close_behaviour(*main_window);
  return create_tray(app, embedded_tray_light_image());
}

}  // namespace lintavel
