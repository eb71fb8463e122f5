#include <memory>
#include <utility>

#include "app/startup/startup.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"
#include "shell/bridge/install.hpp"
#include "shell/local_pages/local_pages.hpp"

namespace lintavel {

ShellBuilder assemble_shell_builder() {
  auto builder = new_shell_builder();
  auto scheduler = std::make_shared<DesktopReminderScheduler>();
  manage_state(builder, scheduler);
  // A save of the reminder thread that is under way when the program quits completes first.
  add_exit_listener(builder, [scheduler] { scheduler->close_saves(); });
  add_notification_plugin(builder);
  // The bridge takes the access policy from the built-in context that start-up manages below.
  PageBridgeOptions bridge;
  bridge.dispatcher = &dispatch_command;
  bridge.window_controls.toggle_maximize = [](const CommandCall& call) -> Status {
    auto window = find_window(call.app(), call.window_label());
    if (!window) return make_error("window not found");
    return toggle_maximize_window(*window);
  };
  if (auto status = install_page_bridge(builder, std::move(bridge)); !status) {
    exit_fatally("failed to make the invoke key: " + status.error());
  }
  set_setup_hook(builder, &setup_application);
  return builder;
}

void attach_built_in_context(ShellBuilder& builder, std::shared_ptr<const BuiltInContext> context) {
  set_local_page_handler(builder, [context](const LocalPageRequest& request) {
    auto page = serve_local_page(*context->assets, request.url, request.window_origin);
    return SchemeResponse{page.status, std::move(page.headers),
                          std::string(page.body.begin(), page.body.end())};
  });
  manage_state(builder, std::move(context));
}

}  // namespace lintavel
