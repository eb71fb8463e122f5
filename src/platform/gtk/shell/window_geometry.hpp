// A toplevel's inner area in the X server's (physical) pixels. GDK hands out logical pixels, divided
// by the scale, which loses an odd pixel: on X11 the server is asked.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace lintavel::gtk {

struct InnerGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const InnerGeometry&, const InnerGeometry&) = default;
};

// Where the window's inner area is and how big it is now; nothing while the window has no GDK window.
[[nodiscard]] std::optional<InnerGeometry> inner_geometry(GtkWidget* toplevel);

// Asks the window manager to put the window's inner area at `inner`, as a move by the window itself
// (which window managers let go partly off-screen, unlike a new window's place). X11 only.
void request_inner_geometry(GtkWidget* toplevel, const InnerGeometry& inner);

}  // namespace lintavel::gtk
