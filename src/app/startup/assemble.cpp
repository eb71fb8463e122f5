#include <memory>
#include <utility>

#include "app/startup/startup.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"
#include "shell/bridge/install.hpp"
#include "shell/local_pages/local_pages.hpp"

namespace lintavel {

namespace {

// The access policy lives in the built-in context, which is built after the bridge is installed;
// the bridge's check reads it from here once start-up has put it in, before any page exists.
struct AccessPolicySlot {
  std::shared_ptr<const SharedAccessAuthority> authority;
};

std::shared_ptr<AccessPolicySlot>& access_policy_slot() {
  static auto slot = std::make_shared<AccessPolicySlot>();
  return slot;
}

bool admitted_by_policy(const AccessPolicySlot& slot, std::string_view name, std::string_view window_label,
                        std::string_view webview_label, bool local, const WebUrl& origin) {
  if (!slot.authority) return false;
  const CallOrigin call_origin = local ? CallOrigin::local() : CallOrigin::remote(origin);
  return slot.authority->resolve_access(name, window_label, webview_label, call_origin).grants.has_value();
}

}  // namespace

ShellBuilder assemble_shell_builder() {
  auto builder = new_shell_builder();
  manage_state(builder, std::make_shared<DesktopReminderScheduler>());
  add_notification_plugin(builder);
  auto slot = access_policy_slot();
  PageBridgeOptions bridge{
      .access = [slot](std::string_view name, std::string_view window_label, std::string_view webview_label,
                       bool local, const WebUrl& origin) {
        return admitted_by_policy(*slot, name, window_label, webview_label, local, origin);
      },
      .dispatcher = &dispatch_command,
      .scripts = {},
      .window_controls = {},
  };
  if (auto status = install_page_bridge(builder, std::move(bridge)); !status) {
    exit_fatally("failed to install the page bridge: " + status.error());
  }
  set_setup_hook(builder, &setup_application);
  return builder;
}

void attach_built_in_context(ShellBuilder& builder, std::shared_ptr<const BuiltInContext> context) {
  access_policy_slot()->authority = std::make_shared<const SharedAccessAuthority>(context->authority);
  set_local_page_handler(builder, [context](const LocalPageRequest& request) {
    auto page = serve_local_page(*context->assets, request.url, request.window_origin);
    return SchemeResponse{page.status, std::move(page.headers),
                          std::string(page.body.begin(), page.body.end())};
  });
  manage_state(builder, std::move(context));
}

}  // namespace lintavel
