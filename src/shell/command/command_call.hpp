// One command call from a page as the route hands it on, its reply, and the dispatcher's hook.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lintavel {

class JsonValue;
class ShellHandle;

using ByteBuffer = std::vector<std::uint8_t>;

// A request header (or a host message's `options.headers` member), name as sent.
struct CallHeader {
  std::string name;
  std::string value;
};

// Where the calling page comes from, as the route classified it.
struct CallOriginInfo {
  bool local = false;   // one of the shell's own pages
  std::string address;  // the page's origin address as received, e.g. "https://app.lintavel.ir"
};

// Everything the bridge knows about one admitted call. Built by the route only; handlers read it.
class CommandCall {
 public:
  struct Parts {
    std::string name;
    std::shared_ptr<const JsonValue> json_arguments;  // set unless the page sent raw bytes
    ByteBuffer byte_arguments;
    std::vector<CallHeader> headers;
    std::string window_label;
    std::string webview_label;
    std::string document;  // the calling document's token (webview_hooks.hpp); empty when unknown
    CallOriginInfo origin;
    std::shared_ptr<const ShellHandle> app;
  };

  explicit CommandCall(Parts parts) : parts_(std::move(parts)) {}

  // The command name exactly as called (an application name or "plugin:family|command").
  [[nodiscard]] const std::string& name() const noexcept { return parts_.name; }
  // True when the page sent raw bytes instead of a JSON value.
  [[nodiscard]] bool has_byte_payload() const noexcept { return parts_.json_arguments == nullptr; }
  // The JSON arguments (usually an object from key to value); only when !has_byte_payload().
  [[nodiscard]] const JsonValue& json_arguments() const { return *parts_.json_arguments; }
  [[nodiscard]] const ByteBuffer& byte_arguments() const noexcept { return parts_.byte_arguments; }
  // A request header by name, compared without regard to ASCII case.
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
  [[nodiscard]] const std::vector<CallHeader>& headers() const noexcept { return parts_.headers; }
  [[nodiscard]] const std::string& window_label() const noexcept { return parts_.window_label; }
  [[nodiscard]] const std::string& webview_label() const noexcept { return parts_.webview_label; }
  // The top-level document of the web view that made the call, as the web-view layer named it.
  [[nodiscard]] const std::string& document() const noexcept { return parts_.document; }
  [[nodiscard]] const CallOriginInfo& origin() const noexcept { return parts_.origin; }
  // The running application; always set for calls from a page.
  [[nodiscard]] const ShellHandle& app() const { return *parts_.app; }

 private:
  Parts parts_;
};

// The answer to a call: success with a compact JSON text or bytes, or failure with one text.
class CommandReply {
 public:
  enum class Kind { json, bytes, failure };

  [[nodiscard]] static CommandReply success_json(std::string json_text) {
    return CommandReply(Kind::json, std::move(json_text), {});
  }
  [[nodiscard]] static CommandReply success_bytes(ByteBuffer bytes) {
    return CommandReply(Kind::bytes, {}, std::move(bytes));
  }
  [[nodiscard]] static CommandReply failure(std::string text) {
    return CommandReply(Kind::failure, std::move(text), {});
  }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] bool ok() const noexcept { return kind_ != Kind::failure; }
  // The JSON text of a json success, or the failure text.
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  [[nodiscard]] const ByteBuffer& bytes() const noexcept { return bytes_; }

 private:
  CommandReply(Kind kind, std::string text, ByteBuffer bytes)
      : kind_(kind), text_(std::move(text)), bytes_(std::move(bytes)) {}
  Kind kind_;
  std::string text_;
  ByteBuffer bytes_;
};

// The application's command dispatcher as the route calls it: the reply, or nothing when it
// doesn't handle the name (the route then answers "Command {} not found").
using CommandDispatcher = std::function<std::optional<CommandReply>(const CommandCall&)>;

// Implemented by the dispatcher module; `run` installs it on the bridge.
[[nodiscard]] std::optional<CommandReply> dispatch_command(const CommandCall& call);

}  // namespace lintavel
