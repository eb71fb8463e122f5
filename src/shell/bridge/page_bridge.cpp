#include "shell/bridge/page_bridge.hpp"

#include <cstdio>

#include "config/access/call_origin.hpp"

namespace lintavel {

const WebUrl& local_origin_url() {
  static const WebUrl url = parse_web_url("http://kesta.localhost").value();
  return url;
}

PageBridge::PageBridge(InvokeKey key, CommandDispatcher dispatcher, WebViewAccess& web_views)
    : key_(std::move(key)), dispatcher_(std::move(dispatcher)), web_views_(web_views) {}

void PageBridge::add_family(std::unique_ptr<CommandFamily> family) {
  families_.push_back(std::move(family));
}

void PageBridge::route_command_call(IncomingCall call, RouteReply reply) {
  const CallOrigin origin = CallOrigin::of(classify_call_origin(call.origin), call.origin);

  if (!key_.matches(call.invoke_key)) {
    std::fputs("lintavel: dropped a page call that carried a wrong invoke key\n", stderr);
    if (reply.drop) {
      reply.drop();
    }
    return;
  }

  AccessLookup lookup;
  if (authority_) {
    lookup = authority_->resolve_access(call.name, call.window_label, call.webview_label, origin);
  } else {
    // No policy yet: nothing is granted, and the manifest flag makes the check apply to every call.
    lookup.app_manifest_present = true;
  }
  auto admitted = decide_command_access(call.name, origin, std::move(lookup));
  if (!admitted) {
    reply.answer(CommandReply::failure(access_refusal_text(call.name)));
    return;
  }

  const CommandCall command_call(CommandCall::Parts{
      .name = call.name,
      .json_arguments = std::move(call.json_arguments),
      .byte_arguments = std::move(call.byte_arguments),
      .headers = std::move(call.headers),
      .window_label = std::move(call.window_label),
      .webview_label = std::move(call.webview_label),
      .origin = CallOriginInfo{origin.is_local(), call.origin.origin()},
      .app = app_,
  });
  // The target's views point into the call's name, which outlives this use.
  const CommandTarget target = split_command_name(command_call.name());
  reply.answer(run_admitted(target, command_call));
}

CommandReply PageBridge::run_admitted(const CommandTarget& target, const CommandCall& call) {
  if (target.built_in) {
    if (call.name() == kChannelFetchCommand) {
      return fetch_channel_data(channels_, call);
    }
    for (const auto& family : families_) {
      if (family->name() == target.family) {
        if (auto reply = family->handle(target.command, call)) {
          return std::move(*reply);
        }
        break;
      }
    }
    return CommandReply::failure("Command " + std::string(target.command) + " not found");
  }
  if (dispatcher_) {
    if (auto reply = dispatcher_(call)) {
      return std::move(*reply);
    }
  }
  return CommandReply::failure("Command " + call.name() + " not found");
}

}  // namespace lintavel
