#include "platform/gtk/shell/gtk_backend.hpp"

#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is lintavel::Status.
#undef Status

#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/gtk/shell/page_events.hpp"
#include "platform/gtk/shell/web_view_input.hpp"
#include "platform/gtk/shell/window_events.hpp"
#include "platform/gtk/shell/window_geometry.hpp"

namespace lintavel::gtk {

namespace {

// Signal trampolines: each only forwards to the backend, guarded.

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

// Sizes and positions go out in physical pixels, as the scale and drag events do, and only when
// they changed since the last report.
void report_geometry(NativeWindow& window, const InnerGeometry& now) {
  const std::pair size{now.width, now.height};
  const std::pair position{now.x, now.y};
  if (std::exchange(window.last_size, size) != size) {
    WindowEvent event(WindowEventKind::resized, window.label);
    std::tie(event.width, event.height) = size;
    window.backend->dispatch_event(window, event);
  }
  if (std::exchange(window.last_position, position) != position) {
    WindowEvent event(WindowEventKind::moved, window.label);
    std::tie(event.x, event.y) = position;
    window.backend->dispatch_event(window, event);
  }
}

// A window mapped again (shown after hiding, restored after minimizing) passes through places it
// does not keep: the window manager's own placement (which may come after the map), the
// pre-maximized size, an animation. Its geometry is reported once it has stayed back where the page
// last heard it was for a few checks of the settling clock, or once all the checks have passed; then
// whatever differs is reported once.
constexpr int kSettleChecksBeforeBack = 6;
constexpr int kSettleChecks = 20;
constexpr guint kSettleCheckMs = 50;
// How often a window shown again asks to be put back where it was hidden.
constexpr int kPlaceRequests = 3;

bool minimized(GtkWidget* widget) {
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED);
}

// Whether the window is on screen, so that its configures are its own moves and resizes. A hidden or
// minimized window's come from the window manager letting it go or bringing it back.
bool on_screen(GtkWidget* widget) {
  return gtk_widget_get_mapped(widget) && !minimized(widget);
}

void end_settling(NativeWindow& window) {
  if (window.settle_source != 0) g_source_remove(window.settle_source);
  window.settle_source = 0;
  window.returning_to.reset();
  window.place_requests = 0;
  GtkWidget* widget = GTK_WIDGET(window.window);
  if (!on_screen(widget)) return;
  if (const auto now = inner_geometry(widget)) report_geometry(window, *now);
}

gboolean on_settle_check(gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  bool done = true;
  guarded([&] {
    const int checks = ++window->settle_checks;
    done = checks >= kSettleChecks || (checks >= kSettleChecksBeforeBack &&
                                       inner_geometry(GTK_WIDGET(window->window)) == window->returning_to);
    if (!done) return;
    // The source ends by its return value here, not by end_settling's removal.
    window->settle_source = 0;
    end_settling(*window);
  });
  return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// The window manager places a window it takes back as if it were new, and keeps a new window on
// screen; asked by the window itself once it is managed, it lets it go where it was, partly
// off-screen too. Asked again when the window manager moves it elsewhere after all.
void ask_for_place(NativeWindow& window) {
  if (window.place_requests == 0 || !window.returning_to) return;
  GtkWidget* widget = GTK_WIDGET(window.window);
  if (inner_geometry(widget) == window.returning_to) return;
  --window.place_requests;
  request_inner_geometry(widget, *window.returning_to);
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] {
    if (!on_screen(widget)) return;
    if (window->returning_to) {
      ask_for_place(*window);
      return;
    }
    // The server's geometry, not the event's: GDK's is logical and rounded.
    if (const auto now = inner_geometry(widget)) report_geometry(*window, *now);
  });
  return FALSE;
}

// Settling starts as GTK maps the window (the window manager's placement comes before the X map)
// and again as the X window maps (a minimized window restored).
void begin_settling(NativeWindow& window) {
  // Nothing reported yet: the first show has no place to return to.
  if (window.last_size == std::pair{0, 0}) return;
  window.returning_to = InnerGeometry{window.last_position.first, window.last_position.second,
                                      window.last_size.first, window.last_size.second};
  window.settle_checks = 0;
  if (window.settle_source == 0)
    window.settle_source = g_timeout_add(kSettleCheckMs, &on_settle_check, &window);
}

void on_map(GtkWidget*, gpointer data) {
  guarded([&] { begin_settling(*static_cast<NativeWindow*>(data)); });
}

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] {
    begin_settling(*window);
    ask_for_place(*window);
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

// A window manager places a window it takes back as if it were new; a window shown again returns
// where it was hidden. A maximized or full-screen one keeps that state by itself.
void remember_place(NativeWindow& window) {
  GtkWindow* gtk_window = window.window;
  const auto state = gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(gtk_window)));
  if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) {
    window.hidden_place.reset();
    return;
  }
  WindowPlace place;
  gtk_window_get_position(gtk_window, &place.x, &place.y);
  gtk_window_get_size(gtk_window, &place.width, &place.height);
  window.hidden_place = place;
}

void return_to_place(NativeWindow& window) {
  if (!window.hidden_place) return;
  const auto place = *window.hidden_place;
  window.hidden_place.reset();
  gtk_window_move(window.window, place.x, place.y);
  gtk_window_resize(window.window, place.width, place.height);
  window.place_requests = kPlaceRequests;
}

}  // namespace

std::string to_webkit_address(const WindowUrl& url) {
  if (const auto* local = std::get_if<LocalPage>(&url)) {
    std::string_view path = local->path;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return "kesta://localhost/" + std::string(path);
  }
  return std::get<WebUrl>(url).href();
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
  watch_page_events(*window);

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
  g_signal_connect(gtk_window, "map", G_CALLBACK(on_map), window);
  g_signal_connect(gtk_window, "map-event", G_CALLBACK(on_map_event), window);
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
      if (!gtk_widget_get_visible(GTK_WIDGET(gtk_window))) return_to_place(*window);
      gtk_widget_show(GTK_WIDGET(gtk_window));
      break;
    case WindowOperation::hide:
      if (gtk_widget_get_visible(GTK_WIDGET(gtk_window))) remember_place(*window);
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

void GtkBackend::window_destroyed(NativeWindow& window) {
  g_signal_handlers_disconnect_by_data(window.window, &window);
  g_signal_handlers_disconnect_by_data(window.web_view, &window);
  if (window.settle_source != 0) g_source_remove(window.settle_source);
  window.settle_source = 0;
  window.window = nullptr;
  window.web_view = nullptr;
  dispatch_event(window, WindowEvent(WindowEventKind::destroyed, window.label));
  // The record goes once the signal that reported the destruction has returned.
  post_to_main_thread([this, record = &window] {
    std::erase_if(windows_, [&](const auto& owned) { return owned.get() == record; });
  });
}

}  // namespace lintavel::gtk
