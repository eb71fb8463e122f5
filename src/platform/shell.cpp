/*
 * Implements the portable shell API on top of ShellRuntime and its ShellBackend: each free
 * function reaches the backend through a ShellHandle, which shares the runtime. On the main
 * thread, window operations run at once. From other threads they are posted, and close is posted
 * from any thread. Event-handler registrations and script evaluations are posted from any thread
 * as well. Spec and builder setters only fill plain structs, which build_window, build_tray and
 * run_shell later consume. The file also holds the WindowOptions flag switches, notification ids
 * and the mapping from an address to a window origin.
 */
#include "platform/shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/backend.hpp"

namespace lintavel {

const ShellIdentity& ShellHandle::identity() const {
  return runtime_->identity();
}
ManagedState& ShellHandle::state() const {
  return runtime_->state();
}
ShellBackend& ShellHandle::backend() const {
  return runtime_->backend();
}
ShellRuntime& ShellHandle::runtime() const {
  return *runtime_;
}
bool ShellHandle::on_main_thread() const {
  return runtime_->backend().on_main_thread();
}

// On the main thread the task runs inline, before this returns. From any other thread it is queued
// and this returns before it runs, so the task must capture by value what it needs.
void ShellHandle::run_on_main_thread(std::function<void()> task) const {
  auto& backend = runtime_->backend();
  if (backend.on_main_thread()) {
    task();
  } else {
    backend.post_to_main_thread(std::move(task));
  }
}

// Options start at their defaults with no page-load handler. The spec carries the app's handle, so
// build_window needs no app argument.
WindowSpec new_window_spec(const ShellApp& app, std::string label, WindowUrl url) {
  return WindowSpec{app.handle(), std::move(label), std::move(url), WindowOptions{}, nullptr};
}

void set_window_title(WindowSpec& spec, std::string title) {
  spec.options.title = std::move(title);
}
void set_window_inner_size(WindowSpec& spec, double width, double height) {
  spec.options.inner_size = LogicalSize{width, height};
}
void set_window_min_inner_size(WindowSpec& spec, double width, double height) {
  spec.options.min_inner_size = LogicalSize{width, height};
}
void set_window_flag(WindowSpec& spec, WindowFlag flag, bool value) {
  spec.options.set_flag(flag, value);
}
void set_window_background_color(WindowSpec& spec, WindowColor color) {
  spec.options.background_color = color;
}
void set_page_load_handler(WindowSpec& spec, PageLoadHandler handler) {
  spec.page_load_handler = std::move(handler);
}

Result<ShellWindow> build_window(WindowSpec spec) {
  // The handle is taken out first because the spec itself is moved into the backend call.
  auto handle = spec.handle;
  return handle.backend().build_window(std::move(spec));
}

std::optional<ShellWindow> find_window(const ShellHandle& handle, std::string_view label) {
  // On the main thread the backend's window list is current, so an unknown label gives nothing.
  // Off it, a ShellWindow is returned unchecked, and an operation on it meets a missing window
  // later.
  if (handle.on_main_thread() && !handle.backend().has_window(label)) return std::nullopt;
  // Off the main thread the window may change under us anyway; operations look it up again.
  return ShellWindow(handle, std::string(label));
}

namespace {

Status apply(const ShellWindow& window, WindowOperation operation) {
  const auto& handle = window.handle();
  // A close is always queued, so the caller's handler returns before the close handlers run.
  if (handle.on_main_thread() && operation != WindowOperation::close) {
    return handle.backend().apply_window_operation(window.label(), operation);
  }
  // The posted task captures the handle and label by value, so it does not depend on the
  // ShellWindow outliving it. Its status is discarded, so a posted operation on a window that has
  // since closed still returns success here.
  handle.backend().post_to_main_thread([handle, label = window.label(), operation] {
    (void)handle.backend().apply_window_operation(label, operation);
  });
  return ok_status();
}

}  // namespace

Status show_window(const ShellWindow& window) {
  return apply(window, WindowOperation::show);
}
Status hide_window(const ShellWindow& window) {
  return apply(window, WindowOperation::hide);
}
Status unminimize_window(const ShellWindow& window) {
  return apply(window, WindowOperation::unminimize);
}
Status focus_window(const ShellWindow& window) {
  return apply(window, WindowOperation::focus);
}
Status close_window(const ShellWindow& window) {
  return apply(window, WindowOperation::close);
}
Status toggle_maximize_window(const ShellWindow& window) {
  return apply(window, WindowOperation::toggle_maximize);
}

// The registration is posted even from the main thread. The id is returned before the handler is
// attached, so events handled before the queued task runs do not reach this handler.
std::uint32_t set_window_event_handler(const ShellWindow& window, WindowEventHandler handler) {
  const auto& handle = window.handle();
  // Handler ids come from the runtime so they are unique for the process.
  const std::uint32_t id = handle.runtime().next_handler_id();
  handle.backend().post_to_main_thread(
      [handle, label = window.label(), id, handler = std::move(handler)]() mutable {
        handle.backend().add_window_event_handler(label, id, std::move(handler));
      });
  return id;
}

void evaluate_script(const ShellHandle& handle, std::string_view webview_label, std::string script) {
  // This is posted even from the main thread, so the script runs only after the current
  // main-thread task has finished.
  handle.backend().post_to_main_thread(
      [handle, label = std::string(webview_label), script = std::move(script)]() mutable {
        handle.backend().evaluate_script(label, std::move(script));
      });
}

void evaluate_script_in_document(const ShellHandle& handle, std::string_view webview_label,
                                 std::string_view document, std::string script) {
  // The document token is copied into a string because the caller's string_view may not outlive
  // the queued task.
  handle.backend().post_to_main_thread([handle, label = std::string(webview_label),
                                        document = std::string(document),
                                        script = std::move(script)]() mutable {
    handle.backend().evaluate_script_in_document(label, document, std::move(script));
  });
}

std::optional<std::string> webview_url(const ShellHandle& handle, std::string_view webview_label) {
  // There is no thread check here; the backend is queried directly, so callers must already be on
  // the main thread.
  return handle.backend().webview_url(webview_label);
}

bool webview_exists(const ShellHandle& handle, std::string_view webview_label) {
  // Each window holds exactly one web view under its own label, so the window lookup answers for
  // the web view.
  return handle.backend().has_window(webview_label);
}

Result<TrayMenuEntry> new_tray_menu_item(const ShellApp&, std::string id, std::string text, bool enabled,
                                         std::optional<std::string> accelerator) {
  // Entries are built without checks and cannot fail here. The backend checks the whole menu in
  // new_tray_menu, so problems surface there.
  return TrayMenuEntry{TrayMenuItem{std::move(id), std::move(text), enabled, std::move(accelerator)}};
}

Result<TrayMenuEntry> new_tray_menu_separator(const ShellApp&) {
  return TrayMenuEntry{TrayMenuSeparator{}};
}

Result<TrayMenu> new_tray_menu(const ShellApp& app, std::vector<TrayMenuEntry> entries) {
  auto checked = app.handle().backend().check_tray_menu(TrayMenu{std::move(entries)});
  // Backend errors get a "menu error: " prefix, so the caller can tell menu failures from tray
  // failures.
  if (!checked) return make_error("menu error: " + checked.error());
  return std::move(checked).value();
}

TraySpec new_tray_spec(std::string id) {
  TraySpec spec;
  spec.id = std::move(id);
  return spec;
}
void set_tray_menu(TraySpec& spec, TrayMenu menu) {
  spec.menu = std::move(menu);
}
void set_tray_tooltip(TraySpec& spec, std::string tooltip) {
  spec.tooltip = std::move(tooltip);
}
void set_tray_icon(TraySpec& spec, TrayPicture icon) {
  spec.icon = std::move(icon);
}
void set_tray_menu_on_left_click(TraySpec& spec, bool on_left_click) {
  spec.menu_on_left_click = on_left_click;
}
void set_tray_menu_handler(TraySpec& spec, TrayMenuHandler handler) {
  spec.menu_handler = std::move(handler);
}

Status build_tray(TraySpec spec, const ShellApp& app) {
  auto status = app.handle().backend().build_tray(std::move(spec));
  // A failure gets a "tray icon error: " prefix. On success the backend's status is passed through
  // unchanged.
  if (!status) return make_error("tray icon error: " + status.error());
  return status;
}

void exit_app(const ShellHandle& handle, int code) {
  handle.backend().request_exit(code);
}

Result<std::filesystem::path> app_data_folder(const ShellHandle& handle) {
  // The folder is derived from the identity's identifier and the backend's environment lookup,
  // then created on each call. A failure in either step is returned and no folder is given.
  auto folder = resolve_app_data_folder(handle.identity().identifier, handle.backend().environment());
  if (!folder) return folder;
  // take_error carries the directory failure over into the Result's error.
  if (auto status = ensure_directory(*folder); !status) return std::move(status).take_error();
  return folder;
}

Status open_web_address(const ShellHandle& handle, std::string_view address) {
  // Desktop handlers take the address as a C string, which would end at the NUL: a shorter
  // address than the one asked for must never be opened.
  if (address.find('\0') != std::string_view::npos) {
    return make_error("the address contains a NUL character and cannot be opened whole");
  }
  return handle.backend().open_web_address(address);
}

CredentialStore& credential_store(const ShellHandle& handle) {
  return handle.backend().credential_store();
}

ShellBuilder new_shell_builder() {
  ShellBuilder builder;
  // All three defaults answer at once. webview_scripts and host_message_handler are left empty.
  builder.setup_hook = [](ShellApp&) { return ok_status(); };
  builder.ipc_handler = [](const ShellHandle&, IpcRequest, IpcResponder responder) {
    // The ipc default answers through the responder rather than a return value; the body and type
    // match the local-page default.
    responder.respond(SchemeResponse{404, {{"Content-Type", "text/plain"}}, "not found"});
  };
  builder.local_page_handler = [](const LocalPageRequest&) {
    return SchemeResponse{404, {{"Content-Type", "text/plain"}}, "not found"};
  };
  return builder;
}

void add_notification_plugin(ShellBuilder& builder) {
  // A second call finds the name and returns, so "notification" appears in the list at most once.
  for (const auto& name : builder.plugins) {
    if (name == "notification") return;
  }
  builder.plugins.emplace_back("notification");
}
void set_setup_hook(ShellBuilder& builder, SetupHook hook) {
  builder.setup_hook = std::move(hook);
}
void set_webview_scripts_provider(ShellBuilder& builder, WebViewScriptsProvider provider) {
  builder.webview_scripts = std::move(provider);
}
void set_ipc_request_handler(ShellBuilder& builder, IpcRequestHandler handler) {
  builder.ipc_handler = std::move(handler);
}
void set_host_message_handler(ShellBuilder& builder, HostMessageHandler handler) {
  builder.host_message_handler = std::move(handler);
}
void set_local_page_handler(ShellBuilder& builder, LocalPageHandler handler) {
  builder.local_page_handler = std::move(handler);
}
void add_window_event_listener(ShellBuilder& builder, WindowEventListener listener) {
  builder.window_event_listeners.push_back(std::move(listener));
}

void add_page_load_listener(ShellBuilder& builder, PageLoadListener listener) {
  builder.page_load_listeners.push_back(std::move(listener));
}

void add_exit_listener(ShellBuilder& builder, ExitListener listener) {
  builder.exit_listeners.push_back(std::move(listener));
}

void exit_fatally(std::string_view text) {
  // fwrite writes the text by its size, so it need not end in NUL. The flush matters because _Exit
  // ends the process without flushing stdio buffers, running atexit handlers or destroying
  // objects.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::_Exit(101);
}

bool WindowOptions::flag(WindowFlag which) const {
  switch (which) {
    case WindowFlag::resizable:
      return resizable;
    case WindowFlag::minimizable:
      return minimizable;
    case WindowFlag::maximizable:
      return maximizable;
    case WindowFlag::closable:
      return closable;
    case WindowFlag::decorations:
      return decorations;
    case WindowFlag::always_on_top:
      return always_on_top;
    case WindowFlag::always_on_bottom:
      return always_on_bottom;
    case WindowFlag::skip_taskbar:
      return skip_taskbar;
    case WindowFlag::centered:
      return centered;
    case WindowFlag::visible:
      return visible;
    case WindowFlag::maximized:
      return maximized;
    case WindowFlag::transparent:
      return transparent;
    case WindowFlag::accepts_input:
      return accepts_input;
  }
  // Reached only for a value outside the enumerators; such a flag reads as false.
  return false;
}

void WindowOptions::set_flag(WindowFlag which, bool value) {
  switch (which) {
    case WindowFlag::resizable:
      resizable = value;
      break;
    case WindowFlag::minimizable:
      minimizable = value;
      break;
    case WindowFlag::maximizable:
      maximizable = value;
      break;
    case WindowFlag::closable:
      closable = value;
      break;
    case WindowFlag::decorations:
      decorations = value;
      break;
    case WindowFlag::always_on_top:
      always_on_top = value;
      // always_on_top and always_on_bottom exclude each other: turning one on turns the other off.
      // Turning one off leaves the other as it was.
      if (value) always_on_bottom = false;
      break;
    case WindowFlag::always_on_bottom:
      always_on_bottom = value;
      if (value) always_on_top = false;
      break;
    case WindowFlag::skip_taskbar:
      skip_taskbar = value;
      break;
    case WindowFlag::centered:
      centered = value;
      break;
    case WindowFlag::visible:
      visible = value;
      break;
    case WindowFlag::maximized:
      maximized = value;
      break;
    case WindowFlag::transparent:
      transparent = value;
      break;
    case WindowFlag::accepts_input:
      accepts_input = value;
      break;
  }
}

NotificationRequest new_notification_request() {
  // A fresh random_device is made per call, and one 32-bit draw becomes the id.
  std::random_device source;
  NotificationRequest request;
  request.id = static_cast<std::uint32_t>(source());
  return request;
}

std::string window_origin_for(std::string_view scheme, std::string_view host,
                              std::optional<std::uint16_t> port) {
  if (scheme == "http" || scheme == "https") {
    std::string origin = std::string(scheme) + "://" + std::string(host);
    if (port) origin += ':' + std::to_string(*port);
    return origin;
  }
  if (scheme == "data") return "null";
  return "http://" + std::string(scheme) + ".localhost";
}

std::string window_origin_for(const WebUrl& first_address) {
  return window_origin_for(first_address.scheme(), first_address.hostname(), first_address.port_number());
}

std::string window_origin_for(const std::string& address) {
  auto url = parse_web_url(address);
  // An address that does not parse gets the same "null" origin as a data address.
  if (!url) return "null";
  return window_origin_for(*url);
}

}  // namespace lintavel
