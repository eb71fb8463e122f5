#include "platform/gtk/shell/window_events.hpp"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8/utf8_lossy.hpp"
#include "platform/gtk/shell/gtk_backend.hpp"

namespace lintavel::gtk {
namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         g_ascii_strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// What the desktop's GTK settings say about the theme.
struct ThemeReading {
  std::string name;
  bool prefer_dark = false;

  // Dark themes are named so by convention ("Adwaita-dark"), or the desktop asks for the dark variant.
  [[nodiscard]] bool dark() const { return prefer_dark || ends_with_ignoring_case(name, "-dark"); }
  friend bool operator==(const ThemeReading&, const ThemeReading&) = default;
};

ThemeReading read_theme(GtkSettings* settings) {
  gchar* name = nullptr;
  gboolean prefer_dark = FALSE;
  g_object_get(settings, "gtk-theme-name", &name, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
  const OwnedChars owned(name);
  return ThemeReading{owned ? std::string(owned.get()) : std::string(), prefer_dark != FALSE};
}

// The event sources of one window. Lives as data of the GtkWindow; its connections end when the
// window is destroyed, before the web view goes.
class WindowEventSources {
 public:
  explicit WindowEventSources(NativeWindow& window)
      : window_(window),
        gtk_window_(GTK_WIDGET(window.window)),
        web_view_(GTK_WIDGET(window.web_view)),
        settings_(ObjectRef<GtkSettings>::retain(gtk_widget_get_settings(GTK_WIDGET(window.window)))),
        uri_targets_(gtk_target_list_new(nullptr, 0)),
        text_targets_(gtk_target_list_new(nullptr, 0)),
        scale_(gtk_widget_get_scale_factor(GTK_WIDGET(window.window))),
        theme_(read_theme(settings_.get())) {
    gtk_target_list_add_uri_targets(uri_targets_, 0);
    gtk_target_list_add_text_targets(text_targets_, 0);
    // The dragged data is fetched for a widget of our own: the web view fetches and counts its own.
    receiver_ = gtk_invisible_new();

    g_signal_connect(gtk_window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(gtk_window_, "notify::scale-factor", G_CALLBACK(on_scale_notify), this);
    g_signal_connect(settings_.get(), "notify::gtk-theme-name", G_CALLBACK(on_theme_notify), this);
    g_signal_connect(settings_.get(), "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(on_theme_notify), this);
    // Connected before the web view's own handlers, which run after ours and still receive every drop:
    // these only look and return FALSE.
    g_signal_connect(web_view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(web_view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(web_view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(receiver_, "drag-data-received", G_CALLBACK(on_data_received), this);
  }

  ~WindowEventSources() { disconnect(); }
  WindowEventSources(const WindowEventSources&) = delete;
  WindowEventSources& operator=(const WindowEventSources&) = delete;

 private:
  // --- signal trampolines

  static void on_destroy(GtkWidget*, gpointer self) { static_cast<WindowEventSources*>(self)->disconnect(); }

  static void on_scale_notify(GObject*, GParamSpec*, gpointer self) {
    guarded([&] { static_cast<WindowEventSources*>(self)->scale_notified(); });
  }

  static void on_theme_notify(GObject*, GParamSpec*, gpointer self) {
    guarded([&] { static_cast<WindowEventSources*>(self)->theme_notified(); });
  }

  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                                 gpointer self) {
    guarded([&] { static_cast<WindowEventSources*>(self)->drag_motion(context, x, y, time); });
    return FALSE;
  }

  static void on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer self) {
    guarded([&] { static_cast<WindowEventSources*>(self)->drag_leave(context); });
  }

  static gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer self) {
    guarded([&] { static_cast<WindowEventSources*>(self)->drag_drop(context, x, y); });
    return FALSE;
  }

  static void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                               guint, gpointer self) {
    guarded([&] { static_cast<WindowEventSources*>(self)->data_received(context, data); });
  }

  static gboolean on_leave_idle(gpointer self) {
    auto* sources = static_cast<WindowEventSources*>(self);
    sources->leave_source_ = 0;
    guarded([&] { sources->leave_settled(); });
    return G_SOURCE_REMOVE;
  }

  // --- scale and theme

  void scale_notified() {
    const int scale = gtk_widget_get_scale_factor(gtk_window_);
    if (scale == scale_) return;
    scale_ = scale;
    WindowEvent event(WindowEventKind::scale_changed, window_.label);
    event.scale_factor = scale;
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(gtk_window_), &width, &height);
    event.width = static_cast<double>(width) * scale;
    event.height = static_cast<double>(height) * scale;
    dispatch(event);
  }

  // GtkSettings may notify without a change; only a changed theme or preference is an event.
  void theme_notified() {
    auto reading = read_theme(settings_.get());
    if (reading == theme_) return;
    theme_ = std::move(reading);
    WindowEvent event(WindowEventKind::theme_changed, window_.label);
    event.dark_theme = theme_.dark();
    dispatch(event);
  }

  // --- drags onto the web view
  //
  // GTK reports a drag over a widget as motions, then a leave; a drop comes as a leave directly
  // followed by the drop. The page hears: enter (once the dragged data has arrived), over for each
  // motion, then drop or leave. A leave is therefore held back until the loop is idle, and a drop
  // in the meantime cancels it.

  void drag_motion(GdkDragContext* context, int x, int y, guint time) {
    // A drag that starts in this process (the page dragging its own content) is the page's business.
    if (gtk_drag_get_source_widget(context) != nullptr) return;
    cancel_leave(context);
    set_position(x, y);
    if (drag_.get() != context) {
      begin_drag(context, time);
    } else if (entered_) {
      WindowEvent event(WindowEventKind::drag_over, window_.label);
      position(event);
      dispatch(event);
    }
  }

  void drag_leave(GdkDragContext* context) {
    if (drag_.get() != context || leave_source_ != 0) return;
    leave_source_ = g_idle_add(&on_leave_idle, this);
  }

  void drag_drop(GdkDragContext* context, int x, int y) {
    if (drag_.get() != context) return;
    cancel_leave(context);
    set_position(x, y);
    drop_waiting_ = true;
    if (pending_ == 0) finish_drop();
  }

  void data_received(GdkDragContext* context, GtkSelectionData* data) {
    if (drag_.get() != context || pending_ == 0) return;
    --pending_;
    if (gtk_selection_data_get_length(data) >= 0) {
      if (gtk_selection_data_get_target(data) == gdk_atom_intern_static_string("text/uri-list")) {
        read_paths(data);
      } else if (auto* text = reinterpret_cast<char*>(gtk_selection_data_get_text(data))) {
        // Another program's text need not be well-formed either.
        text_ = utf8_lossy(OwnedChars(text).get());
      }
    }
    if (pending_ > 0) return;
    enter();
    if (drop_waiting_) finish_drop();
  }

  void begin_drag(GdkDragContext* context, guint time) {
    end_drag();
    drag_ = ObjectRef<GdkDragContext>::retain(context);
    for (GtkTargetList* targets : {uri_targets_, text_targets_}) {
      const GdkAtom target = gtk_drag_dest_find_target(web_view_, context, targets);
      if (target == GDK_NONE) continue;
      ++pending_;
      gtk_drag_get_data(receiver_, context, target, time);
    }
    if (pending_ == 0) enter();
  }

  void enter() {
    if (entered_) return;
    entered_ = true;
    WindowEvent event(WindowEventKind::drag_entered, window_.label);
    carry_data(event);
    dispatch(event);
  }

  void finish_drop() {
    enter();
    WindowEvent event(WindowEventKind::drag_dropped, window_.label);
    carry_data(event);
    end_drag();
    dispatch(event);
  }

  void leave_settled() {
    const bool entered = entered_;
    end_drag();
    if (entered) dispatch(WindowEvent(WindowEventKind::drag_left, window_.label));
  }

  void cancel_leave(GdkDragContext* context) {
    if (leave_source_ == 0) return;
    g_source_remove(leave_source_);
    leave_source_ = 0;
    // The held-back leave was of another drag: the page hears it before the new drag begins.
    if (drag_.get() != context) leave_settled();
  }

  void end_drag() {
    drag_ = {};
    entered_ = false;
    drop_waiting_ = false;
    pending_ = 0;
    paths_.clear();
    text_.reset();
  }

  // Files only: an address that names no local file (a link dragged from a browser) has no path; such
  // drags carry the address as text too. A file name is bytes; the page gets text, with U+FFFD for
  // each sequence that is not UTF-8.
  void read_paths(GtkSelectionData* data) {
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    for (gchar** uri = uris; *uri; ++uri) {
      if (OwnedChars path{g_filename_from_uri(*uri, nullptr, nullptr)})
        paths_.push_back(utf8_lossy(path.get()));
    }
    g_strfreev(uris);
  }

  void set_position(int x, int y) {
    const int scale = gtk_widget_get_scale_factor(web_view_);
    x_ = x * scale;
    y_ = y * scale;
  }

  void position(WindowEvent& event) const {
    event.x = x_;
    event.y = y_;
  }

  void carry_data(WindowEvent& event) const {
    position(event);
    event.paths = paths_;
    event.text = text_;
  }

  void dispatch(const WindowEvent& event) {
    if (window_.window != nullptr) window_.backend->dispatch_event(window_, event);
  }

  void disconnect() {
    if (!connected_) return;
    connected_ = false;
    if (leave_source_ != 0) g_source_remove(leave_source_);
    leave_source_ = 0;
    end_drag();
    // Called from the window's destroy signal, before its children go.
    g_signal_handlers_disconnect_by_data(gtk_window_, this);
    g_signal_handlers_disconnect_by_data(web_view_, this);
    g_signal_handlers_disconnect_by_data(settings_.get(), this);
    gtk_widget_destroy(receiver_);
    gtk_target_list_unref(uri_targets_);
    gtk_target_list_unref(text_targets_);
  }

  NativeWindow& window_;
  GtkWidget* gtk_window_;
  GtkWidget* web_view_;
  ObjectRef<GtkSettings> settings_;
  GtkTargetList* uri_targets_;
  GtkTargetList* text_targets_;
  GtkWidget* receiver_ = nullptr;  // owned by GTK as a toplevel until destroyed
  bool connected_ = true;
  int scale_;
  ThemeReading theme_;

  ObjectRef<GdkDragContext> drag_;  // the drag over the web view, if any
  bool entered_ = false;
  bool drop_waiting_ = false;
  int pending_ = 0;  // data requests not yet answered
  int x_ = 0, y_ = 0;
  std::vector<std::string> paths_;
  std::optional<std::string> text_;
  guint leave_source_ = 0;
};

void delete_sources(gpointer sources) {
  delete static_cast<WindowEventSources*>(sources);
}

}  // namespace

void watch_window_events(NativeWindow& window) {
  g_object_set_data_full(G_OBJECT(window.window), "lintavel-window-event-sources",
                         new WindowEventSources(window), &delete_sources);
}

}  // namespace lintavel::gtk
