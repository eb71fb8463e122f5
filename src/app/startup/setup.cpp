#include "app/startup/seams.hpp"
#include "app/startup/startup.hpp"
#include "shell/tray/tray.hpp"
#include "shell/windows/windows.hpp"

namespace lintavel {

namespace {

RgbaImage tray_picture() { return RgbaImage{}; }

}  // namespace

Status setup_application(ShellApp& app) {
  const auto& handle = app.handle();
  if (auto status = load_reminders(handle); !status) return status;
  if (auto status = start_reminder_thread(handle); !status) return status;
  if (auto status = create_splash_window(app); !status) return status;
  auto settings = get_state<const LaunchSettings>(handle);
  auto main_window = create_main_window(app, settings->web_app_origin);
  if (!main_window) return std::move(main_window).take_error();
  install_main_close_behaviour(*main_window);
  return create_tray(app, tray_picture());
}

}  // namespace lintavel
