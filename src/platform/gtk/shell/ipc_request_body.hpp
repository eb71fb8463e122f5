// The body of a request to the "ipc" scheme, read only when the core asks for it.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/webview_hooks.hpp"

namespace lintavel::gtk {

// Reads the request's whole body at the core's first read; until then nothing of it is copied.
//
// The core reads the body only of a call it will run, one that carries the invoke key, so only the
// bridge's own request sender gets here, and it sends text or plain bytes alone. No other request's
// body may ever be read: the engine's reader crashes this process on a body backed by a Blob (Blob,
// File, FormData holding a file), which any page, frame or worker can send to the scheme.
[[nodiscard]] IpcRequestBody lazy_request_body(ObjectRef<WebKitURISchemeRequest> request);

}  // namespace lintavel::gtk
