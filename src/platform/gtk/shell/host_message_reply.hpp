// The way back from the shell to the document that posted a host message.
#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/shell.hpp"
#include "platform/webview_hooks.hpp"

namespace lintavel::gtk {

// The name of the web-process extension's messages that carry host messages.
inline constexpr const char* host_message_name = "lintavel-host-message";

// The name of the messages by which a document that fired beforeunload asks whether it stayed; the
// extension names them after host_message_name. The reply is a boolean: true when the navigation ended
// without a new document.
inline constexpr const char* leaving_message_name = "lintavel-host-message-leaving";

// Answers asks made by leaving_message_name messages.
void answer_leaving_asks(const std::vector<ObjectRef<WebKitUserMessage>>& asks, bool stayed);

// A responder that answers `message` (from web_process/host_poster.cpp) with its reply: the answer
// script as bytes, or no parameters when there is none. The extension runs the script in the posting
// document only while it is its frame's current one. Every message gets exactly one reply, an empty
// one when the responder is dropped or destroyed unused, so the extension lets go of the document.
[[nodiscard]] HostMessageResponder host_message_responder(const ShellHandle& handle,
                                                          WebKitUserMessage* message);

}  // namespace lintavel::gtk
