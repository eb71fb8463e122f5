// Test-only caller of the command dispatcher on the real Linux desktop services (secret service,
// notification server, default browser), without windows. Reads one call per line from stdin,
// "COMMAND<TAB>JSON-ARGUMENTS", and writes one line per reply: "ok JSON", "error TEXT" or "unhandled".
// It ends at the end of its input, so a test decides how long posted notifications may take.
#include <iostream>
#include <memory>
#include <string>

#include "base/json/json.hpp"
#include "config/context/built_in_context.hpp"
#include "config/context/identity.hpp"
#include "platform/app_data.hpp"
#include "platform/backend.hpp"
#include "platform/gtk/services/desktop_services.hpp"
#include "shell/command/command_call.hpp"
#include "shell/dispatcher/dispatch_command.hpp"

namespace lintavel {
namespace {

constexpr const char* identifier = "ir.lintavel.desk";

// The desktop services of the Linux layer; there are no windows, web views or tray here.
class ProbeBackend final : public ShellBackend {
 public:
  ProbeBackend() : credentials_(identifier), environment_(process_environment()) {}

  bool on_main_thread() const override { return true; }
  void post_to_main_thread(std::function<void()> task) override { task(); }
  Result<ShellWindow> build_window(WindowSpec) override { return make_error("no windows in the probe"); }
  bool has_window(std::string_view) const override { return false; }
  Status apply_window_operation(std::string_view, WindowOperation) override {
    return make_error("no windows in the probe");
  }
  void add_window_event_handler(std::string_view, std::uint32_t, WindowEventHandler) override {}
  void evaluate_script(std::string_view, std::string) override {}
  void evaluate_script_in_document(std::string_view, std::string_view, std::string) override {}
  std::optional<std::string> webview_url(std::string_view) const override { return std::nullopt; }
  Result<TrayMenu> check_tray_menu(const TrayMenu&) override { return make_error("no tray in the probe"); }
  Status build_tray(TraySpec) override { return make_error("no tray in the probe"); }
  void request_exit(int) override {}
  Status open_web_address(std::string_view address) override {
    return gtk::launch_default_for_address(address);
  }
  CredentialStore& credential_store() override { return credentials_; }
  const EnvironmentLookup& environment() const override { return environment_; }

 private:
  gtk::SecretServiceStore credentials_;
  EnvironmentLookup environment_;
};

std::string run_call(const std::shared_ptr<const ShellHandle>& handle, const std::string& line) {
  const auto tab = line.find('\t');
  CommandCall::Parts parts;
  parts.name = line.substr(0, tab);
  if (tab != std::string::npos) {
    auto arguments = parse_json(std::string_view(line).substr(tab + 1));
    if (!arguments) return "probe-error " + json_error_text(arguments.error());
    parts.json_arguments = std::make_shared<const JsonValue>(std::move(arguments).value());
  }
  parts.window_label = "main";
  parts.webview_label = "main";
  parts.origin = CallOriginInfo{false, "http://localhost:3000"};
  parts.app = handle;
  const auto reply = dispatch_command(CommandCall(std::move(parts)));
  if (!reply) return "unhandled";
  if (!reply->ok()) return "error " + reply->text();
  return "ok " + reply->text();
}

}  // namespace
}  // namespace lintavel

int main() {
  using namespace lintavel;
  auto state = std::make_shared<ManagedState>();
  auto notifications = std::make_shared<gtk::LibnotifyService>(identifier);
  if (!state->manage<NotificationService>(notifications)) return 2;
  auto context = make_built_in_context(embedded_asset_record(), kDevelopmentWebAppOrigin);
  if (!context) return 2;
  if (!state->manage(std::make_shared<const BuiltInContext>(std::move(context).value()))) return 2;
  auto runtime = std::make_shared<ShellRuntime>(ShellIdentity{identifier, "Lintavel"}, state);
  runtime->attach_backend(std::make_unique<ProbeBackend>());
  const auto handle = std::make_shared<const ShellHandle>(runtime);
  std::string line;
  while (std::getline(std::cin, line)) std::cout << run_call(handle, line) << std::endl;
  return 0;
}
