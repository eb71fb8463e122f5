// Window events that come from GTK sources other than the window's own signals: files or text dragged
// from another program onto the web view, the window's scale factor, and the desktop's theme.
#pragma once

namespace lintavel::gtk {

struct NativeWindow;

// Connects the sources for a window whose GtkWindow and web view exist. The connections end by
// themselves when the window is destroyed; the events go through the backend's dispatch_event.
void watch_window_events(NativeWindow& window);

}  // namespace lintavel::gtk
