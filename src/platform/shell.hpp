// The desktop shell as the core calls it: builder, application, handle, windows, tray, exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/managed_state.hpp"
#include "platform/services.hpp"
#include "platform/tray.hpp"
#include "platform/webview_hooks.hpp"
#include "platform/window.hpp"

namespace lintavel {

class ShellBackend;
class ShellRuntime;
class ShellWindow;
class ShellApp;

// What the shell needs to know of the application it hosts.
struct ShellIdentity {
  std::string identifier;  // reverse-domain application identifier, e.g. "ir.lintavel.desk"
  std::string product_name;
};

// The running application: cheap to copy, usable from any thread. Window operations requested off
// the main thread are posted to it and never waited for.
class ShellHandle {
 public:
  explicit ShellHandle(std::shared_ptr<ShellRuntime> runtime) : runtime_(std::move(runtime)) {}

  [[nodiscard]] const ShellIdentity& identity() const;
  [[nodiscard]] ManagedState& state() const;
  [[nodiscard]] ShellBackend& backend() const;
  [[nodiscard]] ShellRuntime& runtime() const;
  [[nodiscard]] bool on_main_thread() const;

  // Runs `task` on the main thread: at once when called there, otherwise posted.
  void run_on_main_thread(std::function<void()> task) const;

 private:
  std::shared_ptr<ShellRuntime> runtime_;
};

// Nothing (null) when no object of that type is managed.
template <typename T>
[[nodiscard]] std::shared_ptr<T> get_state(const ShellHandle& handle) {
  return handle.state().get<T>();
}

// A created window with its web view, known by its label. Holds no pointer to the native window:
// each operation looks the window up, so a closed window is simply "not found".
class ShellWindow {
 public:
  ShellWindow(ShellHandle handle, std::string label) : handle_(std::move(handle)), label_(std::move(label)) {}
  [[nodiscard]] const std::string& label() const { return label_; }
  [[nodiscard]] const ShellHandle& handle() const { return handle_; }

 private:
  ShellHandle handle_;
  std::string label_;
};

// The application object the set-up hook receives (main thread only).
class ShellApp {
 public:
  explicit ShellApp(ShellHandle handle) : handle_(std::move(handle)) {}
  [[nodiscard]] const ShellHandle& handle() const { return handle_; }

 private:
  ShellHandle handle_;
};

using SetupHook = std::function<Status(ShellApp&)>;
// Receives every event of every window (after the window's own handlers).
using WindowEventListener = std::function<void(const ShellHandle&, const WindowEvent&)>;
// Receives every page-load report of every web view (after the window's own handler).
using PageLoadListener = std::function<void(const ShellWindow&, const PageLoadInfo&)>;
// Runs on the main thread once the event loop has ended, before the process ends; work still under
// way on other threads can be waited for there.
using ExitListener = std::function<void()>;

// --- windows -------------------------------------------------------------------------------------

struct WindowSpec {
  ShellHandle handle;
  std::string label;
  WindowUrl url;
  WindowOptions options;
  PageLoadHandler page_load_handler;
};

[[nodiscard]] WindowSpec new_window_spec(const ShellApp& app, std::string label, WindowUrl url);
void set_window_title(WindowSpec& spec, std::string title);
void set_window_inner_size(WindowSpec& spec, double width, double height);
void set_window_min_inner_size(WindowSpec& spec, double width, double height);
void set_window_flag(WindowSpec& spec, WindowFlag flag, bool value);
void set_window_background_color(WindowSpec& spec, WindowColor color);
// A second call replaces the first handler.
void set_page_load_handler(WindowSpec& spec, PageLoadHandler handler);

// Main thread only. The window and its web view exist on return, and the page starts loading.
[[nodiscard]] Result<ShellWindow> build_window(WindowSpec spec);

[[nodiscard]] std::optional<ShellWindow> find_window(const ShellHandle& handle, std::string_view label);
// Applied at once on the main thread, posted from any other; fail only when the window is gone.
Status show_window(const ShellWindow& window);
Status hide_window(const ShellWindow& window);
Status unminimize_window(const ShellWindow& window);
Status focus_window(const ShellWindow& window);
// Queued to the event loop and handled as if the user had asked to close the window.
Status close_window(const ShellWindow& window);
// Maximises the window, or restores a maximised one; a window that may not be maximised stays.
Status toggle_maximize_window(const ShellWindow& window);
// The handler runs on the main thread for every event of the window; the registration is queued.
std::uint32_t set_window_event_handler(const ShellWindow& window, WindowEventHandler handler);

// --- web views -----------------------------------------------------------------------------------

// Posts `script` to the web view's current document; never waits. Unknown labels are ignored.
void evaluate_script(const ShellHandle& handle, std::string_view webview_label, std::string script);
// Posts `script` to one document of the web view (a token of webview_hooks.hpp): it runs there while
// that document is the current one, and never in any other document. Never waits.
void evaluate_script_in_document(const ShellHandle& handle, std::string_view webview_label,
                                 std::string_view document, std::string script);
// The web view's current address in portable form; nothing when the web view does not exist.
// Main thread only.
[[nodiscard]] std::optional<std::string> webview_url(const ShellHandle& handle,
                                                     std::string_view webview_label);
// Whether the web view exists, without building its address: each window holds one web view under
// the window's own label. Main thread only.
[[nodiscard]] bool webview_exists(const ShellHandle& handle, std::string_view webview_label);

// --- tray ----------------------------------------------------------------------------------------

[[nodiscard]] Result<TrayMenuEntry> new_tray_menu_item(const ShellApp& app, std::string id, std::string text,
                                                       bool enabled, std::optional<std::string> accelerator);
[[nodiscard]] Result<TrayMenuEntry> new_tray_menu_separator(const ShellApp& app);
[[nodiscard]] Result<TrayMenu> new_tray_menu(const ShellApp& app, std::vector<TrayMenuEntry> entries);
[[nodiscard]] TraySpec new_tray_spec(std::string id);
void set_tray_menu(TraySpec& spec, TrayMenu menu);
void set_tray_tooltip(TraySpec& spec, std::string tooltip);
void set_tray_icon(TraySpec& spec, TrayPicture icon);
void set_tray_menu_on_left_click(TraySpec& spec, bool on_left_click);
void set_tray_menu_handler(TraySpec& spec, TrayMenuHandler handler);
// Main thread only. The icon stays until the process ends.
[[nodiscard]] Status build_tray(TraySpec spec, const ShellApp& app);

// --- application ---------------------------------------------------------------------------------

// Asks the event loop to end; the process then ends with `code`. Safe from any thread.
void exit_app(const ShellHandle& handle, int code);

// The application data folder (see app_data.hpp), created on demand.
[[nodiscard]] Result<std::filesystem::path> app_data_folder(const ShellHandle& handle);

// Hands an absolute address unchanged, as one argument, to the desktop's default handler; no shell,
// no waiting. Fails with the handler's error text, or, for an address holding a NUL character
// (which no handler could receive whole), with "the address contains a NUL character and cannot
// be opened whole".
[[nodiscard]] Status open_web_address(const ShellHandle& handle, std::string_view address);

// The desktop's credential store.
[[nodiscard]] CredentialStore& credential_store(const ShellHandle& handle);

// --- builder -------------------------------------------------------------------------------------

// Everything the shell is built from; consumed by run_shell.
class ShellBuilder {
 public:
  std::shared_ptr<ManagedState> state = std::make_shared<ManagedState>();
  std::vector<std::string> plugins;
  SetupHook setup_hook;
  WebViewScriptsProvider webview_scripts;
  IpcRequestHandler ipc_handler;
  HostMessageHandler host_message_handler;
  LocalPageHandler local_page_handler;
  std::vector<WindowEventListener> window_event_listeners;
  std::vector<PageLoadListener> page_load_listeners;
  std::vector<ExitListener> exit_listeners;
};

// Defaults: no state, no plugin, a set-up hook that does nothing and succeeds, ipc requests answered
// 404, the local-page scheme answering 404.
[[nodiscard]] ShellBuilder new_shell_builder();

// Fatal (exit status 101) when an object of the same type is already managed.
template <typename T>
void manage_state(ShellBuilder& builder, std::shared_ptr<T> object);

// Registers the desktop-notification plugin: once built, the shell holds a NotificationService.
void add_notification_plugin(ShellBuilder& builder);
void set_setup_hook(ShellBuilder& builder, SetupHook hook);
void set_webview_scripts_provider(ShellBuilder& builder, WebViewScriptsProvider provider);
void set_ipc_request_handler(ShellBuilder& builder, IpcRequestHandler handler);
void set_host_message_handler(ShellBuilder& builder, HostMessageHandler handler);
void set_local_page_handler(ShellBuilder& builder, LocalPageHandler handler);
void add_window_event_listener(ShellBuilder& builder, WindowEventListener listener);
void add_page_load_listener(ShellBuilder& builder, PageLoadListener listener);
void add_exit_listener(ShellBuilder& builder, ExitListener listener);

// Builds the shell, runs the event loop on the calling (main) thread, runs the set-up hook at its
// first event and ends the process: status 0 after exit_app(0), 101 after a fatal failure. Returns
// only the error of a failed build. Provided by the platform layer the executable links.
[[nodiscard]] Error run_shell(ShellBuilder builder, ShellIdentity identity);

// Writes `text` and a line end to stderr and ends the process with status 101.
[[noreturn]] void exit_fatally(std::string_view text);

template <typename T>
void manage_state(ShellBuilder& builder, std::shared_ptr<T> object) {
  if (auto status = builder.state->manage(std::move(object)); !status) exit_fatally(status.error());
}

}  // namespace lintavel
