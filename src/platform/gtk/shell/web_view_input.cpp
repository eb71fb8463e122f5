/*
 * Gives a window and its web view the same background colour, and can make a web view ignore the
 * user: pointer, key and touch events and the context menu are swallowed, focus is refused and the
 * view stops being a drop target.
 */
#include "platform/gtk/shell/web_view_input.hpp"

#include <cstdio>

#include "platform/gtk/glib/glib_handles.hpp"

namespace lintavel::gtk {

namespace {

// Returning TRUE stops the emission before WebKit's own handler runs.
gboolean swallow_event(GtkWidget*, GdkEvent*, gpointer) {
  return TRUE;
}

gboolean no_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

}  // namespace

void apply_background_color(GtkWindow* window, WebKitWebView* web_view, WindowColor color) {
  // Channels 0–255 scale to 0–1 (red 255 gives 1.0); alpha is always opaque.
  const GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0};
  webkit_web_view_set_background_color(web_view, &rgba);
  // The window shows its own background around and before the web view's first frame.
  char rule[64];
  // Red 18, green 52, blue 86 gives "window { background-color: #123456; }", 37 characters.
  std::snprintf(rule, sizeof rule, "window { background-color: #%02x%02x%02x; }", color.red, color.green,
                color.blue);
  auto css = ObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  // If the rule fails to parse, no provider is added and only the web view carries the colour.
  if (gtk_css_provider_load_from_data(css.get(), rule, -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(css.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
}

void refuse_input(WebKitWebView* web_view) {
  for (const char* signal : {"button-press-event", "button-release-event", "motion-notify-event",
                             "scroll-event", "key-press-event", "key-release-event", "touch-event"}) {
    g_signal_connect(web_view, signal, G_CALLBACK(swallow_event), nullptr);
  }
  g_signal_connect(web_view, "context-menu", G_CALLBACK(no_context_menu), nullptr);
  // Without focus, keyboard navigation cannot move into the view.
  gtk_widget_set_can_focus(GTK_WIDGET(web_view), FALSE);
  gtk_drag_dest_unset(GTK_WIDGET(web_view));
}

}  // namespace lintavel::gtk
