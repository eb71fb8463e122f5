// The call scheme's requests as the web-view layer hands them over, and their reading into calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/url/web_url.hpp"
#include "base/utf8/utf8_lossy.hpp"  // utf8_lossy, also used by the tests of this module
#include "platform/webview_hooks.hpp"
#include "shell/command/command_call.hpp"

namespace lintavel {

enum class CallTransport { ipc_scheme, host_message };

// A call as either transport delivers it, before the route has checked it.
struct IncomingCall {
  std::string name;
  std::shared_ptr<const JsonValue> json_arguments;  // null when the body was raw bytes
  ByteBuffer byte_arguments;
  std::vector<CallHeader> headers;
  std::string invoke_key;
  WebUrl origin;
  bool from_local_page = false;  // the layer vouches for a document of the local-page scheme
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string window_label;
  std::string webview_label;
  std::string document;  // as the web-view layer named it
  CallTransport transport = CallTransport::ipc_scheme;
};

// How a request's body is read into the call's arguments, decided by its content type.
enum class IpcBodyForm { bytes, json };

// A call-scheme request read from its headers alone: everything but the arguments.
struct IpcCallHead {
  IncomingCall call;
  IpcBodyForm body_form = IpcBodyForm::bytes;
};

// Reads a POST of the call scheme in the fixed order of checks, up to the body; the failure text is
// the 500 body. A content type that no body form reads fails here, before any body is read.
[[nodiscard]] Result<IpcCallHead> parse_ipc_head(const IpcRequest& request);

// Reads the body into the call's arguments; the failure text (a JSON reader's) is the 500 body.
[[nodiscard]] Status read_ipc_arguments(IncomingCall& call, IpcBodyForm form, std::string_view body);

// Both steps at once, in the fixed order of checks.
[[nodiscard]] Result<IncomingCall> parse_ipc_request(IpcRequest request);

// A header's value by name, ASCII case ignored.
[[nodiscard]] std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name);

// Decimal 0..4294967295, digits only with one optional leading "+".
[[nodiscard]] std::optional<std::uint32_t> parse_callback_number(std::string_view text);

// The essence ("type/subtype", lower case) of a media type, or nothing when it doesn't parse as one.
[[nodiscard]] std::optional<std::string> media_type_essence(std::string_view text);

}  // namespace lintavel
