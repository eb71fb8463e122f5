// The shell side of the call scheme: requests in, HTTP answers out.
#pragma once

#include "platform/webview_hooks.hpp"
#include "shell/bridge/page_bridge.hpp"

namespace lintavel {

// OPTIONS, 405, 500 for a gone web view or a request whose headers don't parse; otherwise the route,
// which reads the body only once the call is admitted (a body that doesn't parse is a 500 then). A
// call dropped for a wrong invoke key leaves the responder unanswered (dropped).
void handle_ipc_scheme(PageBridge& bridge, IpcRequest request, IpcResponder responder);

// The HTTP form of a command's reply.
[[nodiscard]] SchemeResponse answer_ipc_call(const CommandReply& reply);

// Adds the headers that let any page read the answer and its "Kesta-Response".
void finish_ipc_answer(SchemeResponse& answer);

}  // namespace lintavel
