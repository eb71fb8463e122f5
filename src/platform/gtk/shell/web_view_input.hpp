// What a window's options ask of GTK and WebKit beyond geometry: a background colour painted
// before the page's first frame, and a web view that takes no input at all.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/window.hpp"

namespace lintavel::gtk {

// Paints `color` behind the web view and in it until the page draws. Call before the window maps.
void apply_background_color(GtkWindow* window, WebKitWebView* web_view, WindowColor color);

// Swallows every pointer, key, scroll and touch event before the web view sees it, refuses drops
// and shows no context menu, so nothing on the page can be clicked, selected, dragged or typed in.
void refuse_input(WebKitWebView* web_view);

}  // namespace lintavel::gtk
