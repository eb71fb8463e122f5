#include "app/startup/seams.hpp"
#include "app/startup/startup.hpp"
#include "shell/local_pages/local_pages.hpp"

namespace lintavel {

ShellBuilder assemble_shell_builder() {
  auto builder = new_shell_builder();
  manage_state(builder, new_reminder_table());
  add_notification_plugin(builder);
  install_page_bridge(builder);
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
