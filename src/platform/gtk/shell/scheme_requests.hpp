// The shell's own schemes: the local pages under "kesta:" and the bridge's calls under "ipc:".
#pragma once

#include <webkit2/webkit2.h>

namespace lintavel::gtk {

class GtkBackend;

// Registers both schemes as secure and CORS-enabled, answered by `backend`. Call before the first web
// view exists.
void register_own_schemes(WebKitWebContext* context, GtkBackend* backend);

}  // namespace lintavel::gtk
