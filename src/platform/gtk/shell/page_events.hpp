// A web view's pages: their load events, and the host messages their documents post through the
// web-process extension.
#pragma once

#include <webkit2/webkit2.h>

#include "base/result.hpp"

namespace lintavel::gtk {

struct NativeWindow;

// Points the context at the web-process extension that carries host messages. Call before the first
// web view exists.
[[nodiscard]] Status attach_web_process_extension(WebKitWebContext* context);

// Connects a new window's web view to the backend's page_load_changed and host_message.
void watch_page_events(NativeWindow& window);

}  // namespace lintavel::gtk
