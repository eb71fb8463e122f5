#include "platform/gtk/shell/gtk_backend.hpp"

#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is lintavel::Status.
#undef Status
#include <libsoup/soup.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/gtk/services/desktop_services.hpp"
#include "platform/gtk/shell/bus_departure.hpp"
#include "platform/gtk/shell/exit_signals.hpp"
#include "platform/gtk/shell/host_message_reply.hpp"
#include "platform/gtk/shell/ipc_request_body.hpp"
#include "platform/gtk/shell/web_view_input.hpp"
#include "platform/gtk/shell/window_events.hpp"

namespace lintavel::gtk {

namespace {

constexpr std::string_view own_schemes[] = {"kesta", "ipc"};

// The web-process extension lies in a folder beside the executable: the place is fixed by where the
// program was built or put, never by anything a page or its address can reach.
Result<std::string> web_process_extension_folder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return make_error("cannot find the web-process extension: " + error.message());
  const auto folder = executable.parent_path() / "web-process-extensions";
  if (!std::filesystem::is_regular_file(folder / "liblintavel_web_process.so", error)) {
    return make_error("the web-process extension is missing: " +
                      (folder / "liblintavel_web_process.so").string());
  }
  return folder.string();
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void finish_request(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  OwnedBytes bytes(g_bytes_new(response.body.data(), response.body.size()));
  auto stream = ObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto answer = ObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    if (equals_ignoring_case(name, "Content-Type")) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// --- signal trampolines: each only forwards to the backend, guarded.

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  bool keep = false;
  guarded([&] {
    WindowEvent event(WindowEventKind::close_requested, window->label);
    window->backend->dispatch_event(*window, event);
    keep = event.close_prevented();
  });
  return keep ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] { window->backend->window_destroyed(*window); });
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] {
    window->backend->dispatch_event(*window, WindowEvent(WindowEventKind::focused, window->label));
  });
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] {
    window->backend->dispatch_event(*window, WindowEvent(WindowEventKind::blurred, window->label));
  });
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* configure, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] {
    if (configure->width != window->last_width || configure->height != window->last_height) {
      window->last_width = configure->width;
      window->last_height = configure->height;
      WindowEvent event(WindowEventKind::resized, window->label);
      event.width = configure->width;
      event.height = configure->height;
      window->backend->dispatch_event(*window, event);
    }
    if (configure->x != window->last_x || configure->y != window->last_y) {
      window->last_x = configure->x;
      window->last_y = configure->y;
      WindowEvent event(WindowEventKind::moved, window->label);
      event.x = configure->x;
      event.y = configure->y;
      window->backend->dispatch_event(*window, event);
    }
  });
  return FALSE;
}

// The window manager learns which of its functions the window offers (Motif hints on X11).
void on_realize(GtkWidget* widget, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] {
    const auto& options = window->options;
    int functions = GDK_FUNC_MOVE;
    if (options.resizable) functions |= GDK_FUNC_RESIZE;
    if (options.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (options.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (options.closable) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
  });
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] { window->backend->page_load_changed(*window, load_event); });
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  window->load_failed = true;
  // No error page: it would count as a finished load of the same address.
  return TRUE;
}

// Host messages arrive from the web-process extension (web_process/host_poster.cpp) as
// (origin of the posting document, text); the reply to the message is the way back to that document.
gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), host_message_name) != 0) return FALSE;
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] {
    auto responder = host_message_responder(window->backend->handle(), message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(say)"))) return;
    const char* origin = nullptr;
    GVariant* raw_bytes = nullptr;
    g_variant_get(parameters, "(&s@ay)", &origin, &raw_bytes);
    const OwnedVariant bytes(raw_bytes);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_variant_get_fixed_array(bytes.get(), &size, 1));
    window->backend->host_message(*window, origin, std::string(text ? text : "", text ? size : 0),
                                  std::move(responder));
  });
  return TRUE;
}

void on_local_page_request(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] { static_cast<GtkBackend*>(data)->serve_local_page(request); });
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] { static_cast<GtkBackend*>(data)->serve_ipc(request); });
}

void on_tray_item_activate(GtkMenuItem* item, gpointer data) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "lintavel-tray-id"));
  if (!id) return;
  guarded([&] { static_cast<GtkBackend*>(data)->tray_item_chosen(id); });
}

gboolean run_posted_task(gpointer data) {
  guarded([&] { (*static_cast<std::function<void()>*>(data))(); });
  return G_SOURCE_REMOVE;
}

void delete_posted_task(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

// Answers a request of the ipc scheme on the main thread, from whichever thread the core answers.
class IpcSink final : public IpcResponder::Sink {
 public:
  IpcSink(GtkBackend* backend, ObjectRef<WebKitURISchemeRequest> request)
      : backend_(backend), request_(std::move(request)) {}
  ~IpcSink() override {
    if (request_) park(backend_, std::move(request_));
  }
  void respond(SchemeResponse response) override {
    auto request = std::move(request_);
    if (!request) return;
    backend_->handle().run_on_main_thread(
        [request, response = std::move(response)] { finish_request(request.get(), response); });
  }
  void drop() override {
    if (request_) park(backend_, std::move(request_));
  }

 private:
  // A dropped request stays open, as if the shell never answered, but only a few per document: each
  // open request holds memory here and in the web process until its document goes away, so a page
  // sending wrong keys in a loop would grow both without bound. Past the bound a dropped request is
  // ended at once with the plain load failure a page sees for any request that can't be served; it
  // is the same whatever key the request carried, so the page learns nothing about the key. So is a
  // dropped request with more than a small body, which an open request would keep whole.
  static void park(GtkBackend* backend, ObjectRef<WebKitURISchemeRequest> request) {
    backend->handle().run_on_main_thread([backend, request = std::move(request)] {
      auto* web_view = webkit_uri_scheme_request_get_web_view(request.get());
      auto* window = backend->find(web_view);
      if (window && window->parked_requests.size() < NativeWindow::kOpenDroppedRequests &&
          body_fits_held_request(request.get())) {
        window->parked_requests.push_back(request);
        return;
      }
      OwnedError error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "Load failed"));
      webkit_uri_scheme_request_finish_error(request.get(), error.get());
    });
  }

  GtkBackend* backend_;
  ObjectRef<WebKitURISchemeRequest> request_;
};

}  // namespace

std::string to_webkit_address(const WindowUrl& url) {
  if (const auto* local = std::get_if<LocalPage>(&url)) {
    std::string_view path = local->path;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return "kesta://localhost/" + std::string(path);
  }
  return std::get<WebUrl>(url).href();
}

GtkBackend::GtkBackend(ShellBuilder builder, EnvironmentLookup environment)
    : builder_(std::move(builder)),
      environment_(std::move(environment)),
      main_thread_(std::this_thread::get_id()) {}

GtkBackend::~GtkBackend() = default;

Status GtkBackend::start(const ShellHandle& handle) {
  handle_ = handle;
  const auto& identity = handle.identity();
  credentials_ = std::make_unique<SecretServiceStore>(identity.identifier);

  ObjectRef<WebKitWebsiteDataManager> data_manager;
  auto folder = resolve_app_data_folder(identity.identifier, environment_);
  if (folder && ensure_directory(*folder / "webkit").ok()) {
    const auto data = (*folder / "webkit").string();
    const auto cache = (*folder / "webkit" / "cache").string();
    data_manager = ObjectRef<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                     "base-cache-directory", cache.c_str(), nullptr)));
  } else {
    data_manager = ObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  }
  context_ = ObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  // Host messages reach the shell only through the web-process extension, which knows the posting
  // document (see web_process/host_poster.cpp).
  auto extensions = web_process_extension_folder();
  if (!extensions) return std::move(extensions).take_error();
  webkit_web_context_set_web_extensions_directory(context_.get(), extensions->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context_.get(), g_variant_new("(ss)", host_message_handler_name, host_message_name));

  // Both schemes must be known before the first web view exists.
  webkit_web_context_register_uri_scheme(context_.get(), "kesta", &on_local_page_request, this, nullptr);
  webkit_web_context_register_uri_scheme(context_.get(), "ipc", &on_ipc_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  for (auto scheme : own_schemes) {
    const std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  return ok_status();
}

int GtkBackend::run_loop() {
  // A session that ends, or a user's kill, quits as the tray's quit entry does.
  handle_exit_signals([this] { request_exit(0); });
  post_to_main_thread([this] {
    ShellApp app(*handle_);
    auto hook = builder_.setup_hook;
    auto status = hook ? hook(app) : ok_status();
    if (!status) exit_fatally("Failed to setup app: error encountered during setup hook: " + status.error());
  });
  gtk_main();
  exit_now();
  for (const auto& listener : builder_.exit_listeners) listener();
  return exit_code_.load();
}

void GtkBackend::exit_now() {
  for (const auto& window : windows_) {
    if (window->window) gtk_widget_hide(GTK_WIDGET(window->window));
  }
  if (indicator_) {
    tray_registration_.reset();
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
    indicator_ = {};
  }
  // Replies already given (the menu call that chose the quit) and the tray item's going away reach
  // the bus before the process leaves it.
  if (session_bus_) deliver_sent_messages(session_bus_.get());
  if (!tray_icon_folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(tray_icon_folder_, ignored);
  }
}

bool GtkBackend::on_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

void GtkBackend::post_to_main_thread(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_posted_task, new std::function<void()>(std::move(task)),
                  &delete_posted_task);
}

NativeWindow* GtkBackend::find(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->window && window->label == label) return window.get();
  }
  return nullptr;
}

NativeWindow* GtkBackend::find(WebKitWebView* web_view) const {
  for (const auto& window : windows_) {
    if (window->window && window->web_view == web_view) return window.get();
  }
  return nullptr;
}

Result<ShellWindow> GtkBackend::build_window(WindowSpec spec) {
  if (find(spec.label)) return make_error("a window with the label `" + spec.label + "` already exists");
  auto native = std::make_unique<NativeWindow>();
  auto* window = native.get();
  window->backend = this;
  window->label = spec.label;
  window->options = spec.options;
  window->page_load_handler = std::move(spec.page_load_handler);
  const std::string address = to_webkit_address(spec.url);
  window->window_origin = window_origin_for(to_portable_address(address));

  auto content = ObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  if (builder_.webview_scripts) {
    for (const auto& source : builder_.webview_scripts(WebViewLabels{spec.label, spec.label})) {
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content.get(), script);
      webkit_user_script_unref(script);
    }
  }

  window->web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                  "user-content-manager", content.get(), nullptr));
  g_signal_connect(window->web_view, "load-changed", G_CALLBACK(on_load_changed), window);
  g_signal_connect(window->web_view, "load-failed", G_CALLBACK(on_load_failed), window);
  g_signal_connect(window->web_view, "user-message-received", G_CALLBACK(on_user_message), window);

  const auto& options = spec.options;
  window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* gtk_window = window->window;
  gtk_window_set_title(gtk_window, options.title.c_str());
  gtk_window_set_resizable(gtk_window, options.resizable);
  if (options.inner_size) {
    const int width = static_cast<int>(options.inner_size->width);
    const int height = static_cast<int>(options.inner_size->height);
    gtk_window_set_default_size(gtk_window, width, height);
    // A window the user cannot resize takes its size from its content's request.
    if (!options.resizable) gtk_widget_set_size_request(GTK_WIDGET(window->web_view), width, height);
  }
  if (options.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(options.min_inner_size->width);
    geometry.min_height = static_cast<int>(options.min_inner_size->height);
    gtk_window_set_geometry_hints(gtk_window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(gtk_window, options.decorations);
  gtk_window_set_deletable(gtk_window, options.closable);
  gtk_window_set_keep_above(gtk_window, options.always_on_top);
  gtk_window_set_keep_below(gtk_window, options.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(gtk_window, options.skip_taskbar);
  gtk_window_set_skip_pager_hint(gtk_window, options.skip_taskbar);
  if (options.centered) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  if (options.maximized) gtk_window_maximize(gtk_window);
  if (options.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(gtk_window));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
      gtk_widget_set_visual(GTK_WIDGET(gtk_window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(gtk_window), TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(window->web_view, &clear);
  }
  if (options.background_color) {
    apply_background_color(gtk_window, window->web_view, *options.background_color);
  }
  if (!options.accepts_input) refuse_input(window->web_view);
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(window->web_view));
  g_signal_connect(gtk_window, "realize", G_CALLBACK(on_realize), window);
  g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete_event), window);
  g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_destroy), window);
  g_signal_connect(gtk_window, "focus-in-event", G_CALLBACK(on_focus_in), window);
  g_signal_connect(gtk_window, "focus-out-event", G_CALLBACK(on_focus_out), window);
  g_signal_connect(gtk_window, "configure-event", G_CALLBACK(on_configure), window);
  watch_window_events(*window);

  windows_.push_back(std::move(native));
  webkit_web_view_load_uri(window->web_view, address.c_str());
  gtk_widget_show(GTK_WIDGET(window->web_view));
  if (options.visible) gtk_widget_show(GTK_WIDGET(gtk_window));
  dispatch_event(*window, WindowEvent(WindowEventKind::created, window->label));
  dispatch_event(*window, WindowEvent(WindowEventKind::webview_created, window->label));
  return ShellWindow(*handle_, spec.label);
}

bool GtkBackend::has_window(std::string_view label) const {
  return find(label) != nullptr;
}

Status GtkBackend::apply_window_operation(std::string_view label, WindowOperation operation) {
  auto* window = find(label);
  if (!window) return make_error("window not found");
  GtkWindow* gtk_window = window->window;
  switch (operation) {
    case WindowOperation::show:
      gtk_widget_show(GTK_WIDGET(gtk_window));
      break;
    case WindowOperation::hide:
      gtk_widget_hide(GTK_WIDGET(gtk_window));
      break;
    case WindowOperation::unminimize:
      gtk_window_deiconify(gtk_window);
      break;
    case WindowOperation::focus: {
      // The server's time lets the window manager's focus-stealing rules accept the request.
      guint32 time = GDK_CURRENT_TIME;
      GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(gtk_window));
      if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) time = gdk_x11_get_server_time(gdk_window);
      gtk_window_present_with_time(gtk_window, time);
      break;
    }
    case WindowOperation::close:
      close_requested(*window);
      break;
    case WindowOperation::toggle_maximize:
      if (!window->options.maximizable || !window->options.resizable) break;
      if (gtk_window_is_maximized(gtk_window)) {
        gtk_window_unmaximize(gtk_window);
      } else {
        gtk_window_maximize(gtk_window);
      }
      break;
  }
  return ok_status();
}

void GtkBackend::close_requested(NativeWindow& window) {
  WindowEvent event(WindowEventKind::close_requested, window.label);
  dispatch_event(window, event);
  if (!event.close_prevented() && window.window) gtk_widget_destroy(GTK_WIDGET(window.window));
}

void GtkBackend::add_window_event_handler(std::string_view label, std::uint32_t id,
                                          WindowEventHandler handler) {
  if (auto* window = find(label)) window->event_handlers.emplace_back(id, std::move(handler));
}

void GtkBackend::dispatch_event(NativeWindow& window, const WindowEvent& event) {
  auto handlers = window.event_handlers;  // a handler may add another
  for (auto& [id, handler] : handlers) handler(event);
  for (auto& listener : builder_.window_event_listeners) listener(*handle_, event);
}

void GtkBackend::window_destroyed(NativeWindow& window) {
  g_signal_handlers_disconnect_by_data(window.window, &window);
  g_signal_handlers_disconnect_by_data(window.web_view, &window);
  window.window = nullptr;
  window.web_view = nullptr;
  window.parked_requests.clear();
  dispatch_event(window, WindowEvent(WindowEventKind::destroyed, window.label));
  // The record goes once the signal that reported the destruction has returned.
  post_to_main_thread([this, record = &window] {
    std::erase_if(windows_, [&](const auto& owned) { return owned.get() == record; });
  });
}

void GtkBackend::page_load_changed(NativeWindow& window, WebKitLoadEvent load_event) {
  PageLoadStage stage;
  switch (load_event) {
    case WEBKIT_LOAD_STARTED:
      window.load_failed = false;
      return;
    case WEBKIT_LOAD_COMMITTED:
      // The old document's requests end with it.
      window.parked_requests.clear();
      stage = PageLoadStage::started;
      break;
    case WEBKIT_LOAD_FINISHED:
      // A failed navigation has not completed.
      if (window.load_failed) return;
      stage = PageLoadStage::finished;
      break;
    default:
      return;
  }
  const char* uri = webkit_web_view_get_uri(window.web_view);
  if (!uri) return;
  auto url = parse_web_url(to_portable_address(uri));
  if (!url) return;
  const ShellWindow shell_window(*handle_, window.label);
  const PageLoadInfo info{std::move(url).value(), stage};
  if (auto handler = window.page_load_handler) handler(shell_window, info);
  for (const auto& listener : builder_.page_load_listeners) listener(shell_window, info);
}

void GtkBackend::serve_local_page(WebKitURISchemeRequest* request) {
  auto* window = find(webkit_uri_scheme_request_get_web_view(request));
  LocalPageRequest page{webkit_uri_scheme_request_get_uri(request), window ? window->window_origin : "null",
                        window ? WebViewLabels{window->label, window->label} : WebViewLabels{}};
  finish_request(request, builder_.local_page_handler(page));
}

void GtkBackend::serve_ipc(WebKitURISchemeRequest* request) {
  auto* window = find(webkit_uri_scheme_request_get_web_view(request));
  IpcRequest call;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method ? method : "GET";
  call.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      if (equals_ignoring_case(name, "Origin")) {
        auto origin = to_portable_origin(value);
        call.headers.emplace_back(name, std::move(origin.origin));
        call.from_local_page = origin.local_page;
      } else {
        call.headers.emplace_back(name, value);
      }
    }
  }
  call.body = lazy_request_body(ObjectRef<WebKitURISchemeRequest>::retain(request));
  if (window) call.labels = WebViewLabels{window->label, window->label};
  IpcResponder responder(std::make_shared<IpcSink>(this, ObjectRef<WebKitURISchemeRequest>::retain(request)));
  if (builder_.ipc_handler) builder_.ipc_handler(*handle_, std::move(call), std::move(responder));
}

void GtkBackend::host_message(NativeWindow& window, std::string_view origin, std::string text,
                              HostMessageResponder responder) {
  if (!builder_.host_message_handler) return;
  auto portable = to_portable_origin(origin);
  HostMessage message{WebViewLabels{window.label, window.label}, std::move(portable.origin), std::move(text),
                      portable.local_page, std::move(responder)};
  builder_.host_message_handler(*handle_, message);
}

void GtkBackend::evaluate_script(std::string_view webview_label, std::string script) {
  auto* window = find(webview_label);
  if (!window) return;
  webkit_web_view_evaluate_javascript(window->web_view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::optional<std::string> GtkBackend::webview_url(std::string_view webview_label) const {
  auto* window = find(webview_label);
  if (!window) return std::nullopt;
  const char* uri = webkit_web_view_get_uri(window->web_view);
  return to_portable_address(uri ? uri : "");
}

Result<TrayMenu> GtkBackend::check_tray_menu(const TrayMenu& menu) {
  for (const auto& entry : menu.entries) {
    if (const auto* item = std::get_if<TrayMenuItem>(&entry); item && item->id.empty()) {
      return make_error("a menu item needs an id");
    }
  }
  return menu;
}

Status GtkBackend::build_tray(TraySpec spec) {
  if (indicator_) return make_error("a tray icon already exists");
  GtkWidget* menu = gtk_menu_new();
  if (spec.menu) {
    for (const auto& entry : spec.menu->entries) {
      GtkWidget* widget = nullptr;
      if (const auto* item = std::get_if<TrayMenuItem>(&entry)) {
        widget = gtk_menu_item_new_with_label(item->text.c_str());
        gtk_widget_set_sensitive(widget, item->enabled);
        g_object_set_data_full(G_OBJECT(widget), "lintavel-tray-id", g_strdup(item->id.c_str()), g_free);
        g_signal_connect(widget, "activate", G_CALLBACK(on_tray_item_activate), this);
      } else {
        widget = gtk_separator_menu_item_new();
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
  }
  gtk_widget_show_all(menu);

  // The indicator takes pictures by file: the image goes to a private runtime folder.
  std::string icon_name;
  const auto& icon = spec.icon;
  if (icon && icon->width > 0 && icon->height > 0 &&
      icon->pixels.size() == std::size_t{icon->width} * icon->height * 4) {
    const auto folder = std::filesystem::path(g_get_user_runtime_dir()) /
                        (handle_->identity().identifier + "-" + std::to_string(getpid()));
    if (ensure_directory(folder)) {
      const auto name = handle_->identity().identifier + "-tray";
      auto pixbuf = ObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
          icon->pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
          static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr));
      const auto file = (folder / (name + ".png")).string();
      GError* raw_error = nullptr;
      if (gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &raw_error, nullptr)) {
        tray_icon_folder_ = folder;
        icon_name = name;
      }
      OwnedError error(raw_error);
    }
  }

  // The session bus first: the indicator then finds it ready, and our own watch of the tray's
  // watcher (see TrayRegistration) runs on the same connection as the item.
  session_bus_ = ObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  indicator_ = ObjectRef<AppIndicator>::adopt(
      app_indicator_new(spec.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  if (!tray_icon_folder_.empty()) {
    app_indicator_set_icon_theme_path(indicator_.get(), tray_icon_folder_.c_str());
    app_indicator_set_icon_full(indicator_.get(), icon_name.c_str(),
                                spec.tooltip ? spec.tooltip->c_str() : "");
  }
  // The indicator has no tooltip of its own; hosts show its title there.
  if (spec.tooltip) app_indicator_set_title(indicator_.get(), spec.tooltip->c_str());
  // Indicators open their menu on any click, so a left click needs nothing more.
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu));
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
  if (session_bus_) tray_registration_ = std::make_unique<TrayRegistration>(session_bus_, spec.id);
  tray_menu_ = menu;
  tray_handler_ = std::move(spec.menu_handler);
  return ok_status();
}

void GtkBackend::tray_item_chosen(const std::string& id) {
  if (auto handler = tray_handler_) handler(*handle_, TrayMenuEvent{id});
}

void GtkBackend::request_exit(int code) {
  if (exit_requested_.exchange(true)) return;
  exit_code_ = code;
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
}

Status GtkBackend::open_web_address(std::string_view address) {
  return launch_default_for_address(address);
}

CredentialStore& GtkBackend::credential_store() {
  return *credentials_;
}

}  // namespace lintavel::gtk

namespace lintavel {

Error run_shell(ShellBuilder builder, ShellIdentity identity) {
  if (!gtk_init_check(nullptr, nullptr))
    return make_error("failed to initialise GTK: no display could be opened");
  const bool notifications =
      std::find(builder.plugins.begin(), builder.plugins.end(), "notification") != builder.plugins.end();
  auto state = builder.state;
  auto runtime = std::make_shared<ShellRuntime>(identity, state);
  auto backend = std::make_unique<gtk::GtkBackend>(std::move(builder), process_environment());
  auto* shell = backend.get();
  runtime->attach_backend(std::move(backend));
  ShellHandle handle(runtime);
  if (notifications) {
    if (auto status =
            state->manage<NotificationService>(std::make_shared<gtk::LibnotifyService>(identity.identifier));
        !status) {
      return std::move(status).take_error();
    }
  }
  if (auto status = shell->start(handle); !status) return std::move(status).take_error();
  const int code = shell->run_loop();
  std::fflush(nullptr);
  // WebKit's and our worker threads are not waited for.
  std::_Exit(code);
}

}  // namespace lintavel
