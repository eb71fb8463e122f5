#include "shell/bridge/page_bridge.hpp"

#include <cstdio>

namespace lintavel {
namespace {

constexpr std::string_view kFamilyPrefix = "plugin:";

struct FamilySplit {
  std::string_view family;
  std::string_view command;
};

FamilySplit split_family_name(std::string_view name) {
  std::string_view rest = name.substr(kFamilyPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) {
    return {rest, {}};
  }
  std::string_view command = rest.substr(bar + 1);
  command = command.substr(0, command.find('|'));
  return {rest.substr(0, bar), command};
}

}  // namespace

const WebUrl& local_origin_url() {
  static const WebUrl url = parse_web_url("http://kesta.localhost").value();
  return url;
}

bool is_local_call_origin(const WebUrl& origin) {
  return (origin.scheme() == "http" || origin.scheme() == "https") &&
         origin.host_kind() == HostKind::domain && origin.hostname() == local_origin_url().hostname();
}

PageBridge::PageBridge(InvokeKey key, AccessCheck access, CommandDispatcher dispatcher,
                       WebViewAccess& web_views, std::shared_ptr<const ShellHandle> app)
    : key_(std::move(key)),
      access_(std::move(access)),
      dispatcher_(std::move(dispatcher)),
      web_views_(web_views),
      app_(std::move(app)) {}

void PageBridge::add_family(std::unique_ptr<CommandFamily> family) {
  families_.push_back(std::move(family));
}

void PageBridge::route_command_call(IncomingCall call, RouteReply reply) {
  const bool local = is_local_call_origin(call.origin);

  if (!key_.matches(call.invoke_key)) {
    std::fputs("lintavel: dropped a page call that carried a wrong invoke key\n", stderr);
    if (reply.drop) {
      reply.drop();
    }
    return;
  }

  // The policy applies to every call here: the application defines its own permission manifest.
  const bool admitted = call.name == kChannelFetchCommand ||
                        access_(call.name, call.window_label, call.webview_label, local, call.origin);
  if (!admitted) {
    reply.answer(CommandReply::failure("Command " + call.name + " not allowed by ACL"));
    return;
  }

  CommandCall command_call(CommandCall::Parts{
      .name = call.name,
      .json_arguments = std::move(call.json_arguments),
      .byte_arguments = std::move(call.byte_arguments),
      .headers = std::move(call.headers),
      .window_label = std::move(call.window_label),
      .webview_label = std::move(call.webview_label),
      .origin = CallOriginInfo{local, call.origin.origin()},
      .app = app_,
  });
  reply.answer(run_admitted(call.name, command_call));
}

CommandReply PageBridge::run_admitted(const std::string& name, const CommandCall& call) {
  if (name.starts_with(kFamilyPrefix)) {
    const FamilySplit split = split_family_name(name);
    if (name == kChannelFetchCommand) {
      return fetch_channel_data(channels_, call);
    }
    for (const auto& family : families_) {
      if (family->name() == split.family) {
        if (auto reply = family->handle(split.command, call)) {
          return std::move(*reply);
        }
        break;
      }
    }
    return CommandReply::failure("Command " + std::string(split.command) + " not found");
  }
  if (dispatcher_) {
    if (auto reply = dispatcher_(call)) {
      return std::move(*reply);
    }
  }
  return CommandReply::failure("Command " + name + " not found");
}

}  // namespace lintavel
