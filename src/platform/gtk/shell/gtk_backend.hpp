// The GTK 3 / WebKitGTK shell: windows with web views, custom schemes, tray, exit.
#pragma once

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app_data.hpp"
#include "platform/backend.hpp"
#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/shell/portable_address.hpp"
#include "platform/gtk/shell/tray_registration.hpp"
#include "platform/gtk/shell/window_geometry.hpp"
#include "platform/leaving_asks.hpp"
#include "platform/shell.hpp"

namespace lintavel::gtk {

// No exception may cross into GLib: a fault in a handler is a programming error and fatal.
template <typename Fn>
void guarded(Fn&& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& fault) {
    exit_fatally(std::string("unexpected failure in the event loop: ") + fault.what());
  } catch (...) {
    exit_fatally("unexpected failure in the event loop");
  }
}

class GtkBackend;

// A shown window's frame position and size, logical pixels, as GTK places windows.
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
};

// One window with its web view.
struct NativeWindow {
  GtkBackend* backend = nullptr;
  std::string label;
  WindowOptions options;
  GtkWindow* window = nullptr;  // owned by GTK until destroyed
  WebKitWebView* web_view = nullptr;
  std::string window_origin;
  PageLoadHandler page_load_handler;
  std::vector<std::pair<std::uint32_t, WindowEventHandler>> event_handlers;
  // The current load was cancelled: it never completes, and the document before it stays.
  bool load_cancelled = false;
  // Documents that fired beforeunload, waiting to learn whether their navigation left them in place.
  LeavingAsks<ObjectRef<WebKitUserMessage>> leaving_asks;
  // The size and position last reported, physical pixels.
  std::pair<int, int> last_size, last_position;
  // Where the window was when it was last hidden, until it is shown again.
  std::optional<WindowPlace> hidden_place;
  // Shown again at its hidden place: how often the place may still be asked for while it settles.
  int place_requests = 0;
  // While the window manager brings a mapped-again window back, where it returns to (physical
  // pixels), the checks made and the timer that makes them.
  std::optional<InnerGeometry> returning_to;
  int settle_checks = 0;
  guint settle_source = 0;
};

class GtkBackend final : public ShellBackend {
 public:
  GtkBackend(ShellBuilder builder, EnvironmentLookup environment);
  ~GtkBackend() override;

  // Everything that needs the runtime: the web context and the schemes.
  [[nodiscard]] Status start(const ShellHandle& handle);
  // Runs the set-up hook at the loop's first event, then the loop; returns the exit code.
  [[nodiscard]] int run_loop();

  bool on_main_thread() const override;
  void post_to_main_thread(std::function<void()> task) override;
  Result<ShellWindow> build_window(WindowSpec spec) override;
  bool has_window(std::string_view label) const override;
  Status apply_window_operation(std::string_view label, WindowOperation operation) override;
  void add_window_event_handler(std::string_view label, std::uint32_t id,
                                WindowEventHandler handler) override;
  void evaluate_script(std::string_view webview_label, std::string script) override;
  void evaluate_script_in_document(std::string_view webview_label, std::string_view document,
                                   std::string script) override;
  std::optional<std::string> webview_url(std::string_view webview_label) const override;
  Result<TrayMenu> check_tray_menu(const TrayMenu& menu) override;
  Status build_tray(TraySpec spec) override;
  void request_exit(int code) override;
  Status open_web_address(std::string_view address) override;
  CredentialStore& credential_store() override;
  const EnvironmentLookup& environment() const override { return environment_; }

  // Called from the GTK and WebKit signal handlers.
  void dispatch_event(NativeWindow& window, const WindowEvent& event);
  void window_destroyed(NativeWindow& window);
  void page_load_changed(NativeWindow& window, WebKitLoadEvent event);
  void serve_local_page(WebKitURISchemeRequest* request);
  void serve_ipc(WebKitURISchemeRequest* request);
  // `origin` is the posting document's, in WebKit's form, as the web process read it; `responder`
  // answers that document only.
  void host_message(NativeWindow& window, std::string_view origin, std::string_view document,
                    std::string text, HostMessageResponder responder);
  void tray_item_chosen(const std::string& id);
  [[nodiscard]] NativeWindow* find(std::string_view label) const;
  [[nodiscard]] NativeWindow* find(WebKitWebView* web_view) const;
  [[nodiscard]] const ShellHandle& handle() const { return *handle_; }

 private:
  void close_requested(NativeWindow& window);
  void exit_now();

  ShellBuilder builder_;
  EnvironmentLookup environment_;
  std::thread::id main_thread_;
  std::optional<ShellHandle> handle_;
  ObjectRef<WebKitWebContext> context_;
  std::vector<std::unique_ptr<NativeWindow>> windows_;
  ObjectRef<AppIndicator> indicator_;
  std::unique_ptr<TrayRegistration> tray_registration_;
  // The session connection the tray item and its menu answer on, kept to the very end.
  ObjectRef<GDBusConnection> session_bus_;
  GtkWidget* tray_menu_ = nullptr;
  TrayMenuHandler tray_handler_;
  std::filesystem::path tray_icon_folder_;
  std::unique_ptr<CredentialStore> credentials_;
  std::atomic<bool> exit_requested_{false};
  std::atomic<int> exit_code_{0};
};

// A window address in the form WebKit loads: the local pages under "kesta://localhost/".
[[nodiscard]] std::string to_webkit_address(const WindowUrl& url);

}  // namespace lintavel::gtk
