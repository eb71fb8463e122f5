// The shell side of the page bridge: the route that every page call takes, and its collaborators.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/url/web_url.hpp"
#include "shell/bridge/callback_script.hpp"
#include "shell/bridge/invoke_key.hpp"
#include "shell/bridge/ipc_request.hpp"
#include "shell/command/command_call.hpp"

namespace lintavel {

// What the bridge needs of the web views; the platform layer provides it, tests record it.
class WebViewAccess {
 public:
  virtual ~WebViewAccess() = default;
  [[nodiscard]] virtual bool web_view_exists(std::string_view webview_label) const = 0;
  // Runs `script` in the web view's current document; a web view that is gone ignores it.
  virtual void evaluate_script(std::string_view webview_label, std::string script) = 0;
};

// The access policy's decision for one call: admitted or not.
using AccessCheck = std::function<bool(std::string_view name, std::string_view window_label,
                                       std::string_view webview_label, bool local, const WebUrl& origin)>;

// One of the shell's own command families ("plugin:<name>|<command>").
class CommandFamily {
 public:
  virtual ~CommandFamily() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  // The reply, or nothing when the family has no such command.
  [[nodiscard]] virtual std::optional<CommandReply> handle(std::string_view command,
                                                           const CommandCall& call) = 0;
};

// How the route answers a call: once, or never (a dropped call).
struct RouteReply {
  std::function<void(CommandReply)> answer;
  std::function<void()> drop;
};

// The local origin of the shell's own pages.
[[nodiscard]] const WebUrl& local_origin_url();

// True for a page of the shell's own local-page scheme ("http"/"https" on kesta.localhost, any port).
[[nodiscard]] bool is_local_call_origin(const WebUrl& origin);

class PageBridge {
 public:
  PageBridge(InvokeKey key, AccessCheck access, CommandDispatcher dispatcher, WebViewAccess& web_views,
             std::shared_ptr<const ShellHandle> app);

  void add_family(std::unique_ptr<CommandFamily> family);
  // The running application, handed to every call; known once the shell exists.
  void set_app(std::shared_ptr<const ShellHandle> app) { app_ = std::move(app); }

  // Origin, invoke key, access, family split, dispatch. Every call that passes the key check is
  // answered exactly once; one with a wrong key is dropped.
  void route_command_call(IncomingCall call, RouteReply reply);

  [[nodiscard]] ChannelDataIpcQueue& channels() noexcept { return channels_; }
  [[nodiscard]] WebViewAccess& web_views() noexcept { return web_views_; }

 private:
  [[nodiscard]] CommandReply run_admitted(const std::string& name, const CommandCall& call);

  InvokeKey key_;
  AccessCheck access_;
  CommandDispatcher dispatcher_;
  WebViewAccess& web_views_;
  std::shared_ptr<const ShellHandle> app_;
  std::vector<std::unique_ptr<CommandFamily>> families_;
  ChannelDataIpcQueue channels_;
};

}  // namespace lintavel
