#include "app/startup/seams.hpp"
#include "app/startup/startup.hpp"

namespace lintavel {

ShellBuilder assemble_shell_builder(const LaunchSettings& settings) {
  auto builder = new_shell_builder();
  manage_state(builder, new_reminder_table());
  manage_state(builder, std::make_shared<const LaunchSettings>(settings));
  add_notification_plugin(builder);
  install_page_bridge(builder);
  set_setup_hook(builder, &setup_application);
  return builder;
}

}  // namespace lintavel
