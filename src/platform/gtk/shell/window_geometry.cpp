/*
 * Reads and places a toplevel's inner area in physical pixels. On X11, inner_geometry asks the
 * server for the window's size and translates its origin to the root window; on other backends, or
 * if either X call fails, it multiplies GDK's logical origin and size by the widget's scale.
 * request_inner_geometry works on X11 only: it reads the frame extents and offsets the move by
 * them, so the inner area lands at the requested spot.
 */
#include "platform/gtk/shell/window_geometry.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

namespace lintavel::gtk {

namespace {

// The decoration's widths around the inner area, as the window manager announces them.
struct FrameExtents {
  long left = 0, right = 0, top = 0, bottom = 0;
};

FrameExtents frame_extents(Display* display, Window window) {
  FrameExtents extents;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Any failed read, wrong type or count other than four leaves all extents at zero, so the move
  // is then unadjusted.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4) {
    // Xlib hands back format-32 property items as an array of long, whatever the width of long.
    const auto* values = reinterpret_cast<const long*>(data);
    extents = {values[0], values[1], values[2], values[3]};
  }
  if (data) XFree(data);
  return extents;
}

}  // namespace

std::optional<InnerGeometry> inner_geometry(GtkWidget* toplevel) {
  GdkWindow* gdk_window = gtk_widget_get_window(toplevel);
  if (!gdk_window) return std::nullopt;
  InnerGeometry inner;
  if (GDK_IS_X11_WINDOW(gdk_window)) {
    Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
    const Window window = GDK_WINDOW_XID(gdk_window);
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // XGetGeometry's x and y are relative to the parent, which may be a window manager's frame, so
    // the origin comes from translating (0,0) to the root instead.
    if (XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) &&
        XTranslateCoordinates(display, window, root, 0, 0, &inner.x, &inner.y, &child)) {
      inner.width = static_cast<int>(width);
      inner.height = static_cast<int>(height);
      return inner;
    }
  }
  const int scale = gtk_widget_get_scale_factor(toplevel);
  gdk_window_get_origin(gdk_window, &inner.x, &inner.y);
  inner.width = gdk_window_get_width(gdk_window);
  inner.height = gdk_window_get_height(gdk_window);
  // With scale 2, a logical origin (10,20) and size 640×480 become (20,40,1280,960).
  return InnerGeometry{inner.x * scale, inner.y * scale, inner.width * scale, inner.height * scale};
}

void request_inner_geometry(GtkWidget* toplevel, const InnerGeometry& inner) {
  GdkWindow* gdk_window = gtk_widget_get_window(toplevel);
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return;
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const Window window = GDK_WINDOW_XID(gdk_window);
  // A window asks for its frame's place (north-west gravity): the inner area lies inside the frame.
  const auto extents = frame_extents(display, window);
  // For an inner area at (100,200) with left 4 and top 30, the window is moved to (96,170).
  XMoveResizeWindow(display, window, static_cast<int>(inner.x - extents.left),
                    static_cast<int>(inner.y - extents.top), static_cast<unsigned>(inner.width),
                    static_cast<unsigned>(inner.height));
  XFlush(display);
}

}  // namespace lintavel::gtk
