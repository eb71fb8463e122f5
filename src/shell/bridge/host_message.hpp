// The shell side of host messages: calls posted as JSON texts, answered by scripts in the page.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "platform/webview_hooks.hpp"
#include "shell/bridge/page_bridge.hpp"

namespace lintavel {

// A posted call, read from its object form or its six-element array form.
struct HostMessageCall {
  IncomingCall call;
  bool custom_protocol_ipc_blocked = false;
};

// The reader's failure text when the message is no call.
[[nodiscard]] Result<HostMessageCall> parse_host_message(std::string_view text);

// Ignores messages of web views that are gone; answers a message that doesn't parse with a
// console.error in the page and nothing else. Answers go to the posting document only, through the
// message's responder.
void handle_host_message(PageBridge& bridge, const HostMessage& message);

// The script that delivers `reply` for a call whose ids are `callback` and `error`; a channel may carry
// a success only when `channel_allowed`.
[[nodiscard]] std::string answer_host_message(ChannelDataIpcQueue& channels, const CommandReply& reply,
                                              std::uint32_t callback, std::uint32_t error,
                                              bool channel_allowed);

}  // namespace lintavel
