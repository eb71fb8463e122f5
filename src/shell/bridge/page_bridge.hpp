// The shell side of the page bridge: the route that every page call takes, and its collaborators.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/url/web_url.hpp"
#include "config/access/access_authority.hpp"
#include "shell/bridge/callback_script.hpp"
#include "shell/bridge/invoke_key.hpp"
#include "shell/bridge/ipc_request.hpp"
#include "shell/bridge/scheme_call_record.hpp"
#include "shell/command/command_call.hpp"

namespace lintavel {

// What the bridge needs of the web views; the platform layer provides it, tests record it.
class WebViewAccess {
 public:
  virtual ~WebViewAccess() = default;
  [[nodiscard]] virtual bool web_view_exists(std::string_view webview_label) const = 0;
  // Runs `script` in that one document of the web view while it is the current one, never in another
  // (a later document of any origin included); an empty token runs nothing. There is no way to run a
  // script in whatever document is current: that may be a later one than the script is meant for.
  virtual void evaluate_in_document(std::string_view webview_label, std::string_view document,
                                    std::string script) = 0;
};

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

class PageBridge {
 public:
  PageBridge(InvokeKey key, CommandDispatcher dispatcher, WebViewAccess& web_views);

  void add_family(std::unique_ptr<CommandFamily> family);
  // The running application, handed to every call; known once the shell exists.
  void set_app(std::shared_ptr<const ShellHandle> app) { app_ = std::move(app); }
  // The access policy. Until it is set every call is refused.
  void set_access_authority(std::shared_ptr<const SharedAccessAuthority> authority) {
    authority_ = std::move(authority);
  }
  [[nodiscard]] bool has_access_authority() const noexcept { return authority_ != nullptr; }

  // Origin, invoke key, access, family split, dispatch. Every call that passes the key check is
  // answered exactly once; one with a wrong key is dropped, and so is a host message repeating a call
  // that already ran over the call scheme.
  void route_command_call(IncomingCall call, RouteReply reply);

  // The route in two halves, for a transport that reads the call's arguments only once the call is
  // admitted. The first: origin, invoke key, resend check, access decision; it gives the call's origin
  // when the call may run, and nothing when it was dropped or refused (`reply` is used up then). It
  // reads nothing of the call's arguments.
  [[nodiscard]] std::optional<CallOrigin> admit_command_call(const IncomingCall& call, RouteReply& reply);
  // The second: runs an admitted call and answers it.
  void run_command_call(IncomingCall call, const CallOrigin& origin, RouteReply reply);

  // A new document in the web view: its first call with a wrong key is reported again.
  void document_started(std::string_view webview_label);
  void forget_web_view(std::string_view webview_label);

  [[nodiscard]] ChannelDataIpcQueue& channels() noexcept { return channels_; }
  [[nodiscard]] WebViewAccess& web_views() noexcept { return web_views_; }

 private:
  [[nodiscard]] CommandReply run_admitted(const CommandTarget& target, const CommandCall& call);

  InvokeKey key_;
  std::shared_ptr<const SharedAccessAuthority> authority_;
  CommandDispatcher dispatcher_;
  WebViewAccess& web_views_;
  std::shared_ptr<const ShellHandle> app_;
  std::vector<std::unique_ptr<CommandFamily>> families_;
  ChannelDataIpcQueue channels_;
  SchemeCallRecord scheme_calls_;
  // Web views whose current document already had a call with a wrong key reported.
  std::set<std::string, std::less<>> wrong_key_reported_;
};

}  // namespace lintavel
