// The body of a request to the "ipc" scheme, read only when the core asks for it.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/webview_hooks.hpp"

namespace lintavel::gtk {

// Reads the request's whole body at the core's first read; until then nothing of it is copied.
[[nodiscard]] IpcRequestBody lazy_request_body(ObjectRef<WebKitURISchemeRequest> request);

// A dropped request may be held open only while it keeps no more than this of a body: WebKit keeps
// an open request's whole body, so a held request with a large one would keep it for as long as its
// document lives.
inline constexpr std::size_t kHeldRequestBodyBytes = 1024;

// Whether the request's body is at most `kHeldRequestBodyBytes` long; it reads no more than one byte
// past that bound to tell.
[[nodiscard]] bool body_fits_held_request(WebKitURISchemeRequest* request);

}  // namespace lintavel::gtk
