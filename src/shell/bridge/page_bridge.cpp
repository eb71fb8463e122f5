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
  if (auto origin = admit_command_call(call, reply)) {
    run_command_call(std::move(call), *origin, std::move(reply));
  }
}

std::optional<CallOrigin> PageBridge::admit_command_call(const IncomingCall& call, RouteReply& reply) {
  // Local needs both: the layer saw the local-page scheme serve the document, and its portable origin
  // is the local one. A real http(s) page answering at the local host name is judged by its origin.
  const OriginClass origin_class =
      call.from_local_page ? classify_call_origin(call.origin) : OriginClass::remote;
  CallOrigin origin = CallOrigin::of(origin_class, call.origin);

  if (!key_.matches(call.invoke_key)) {
    // One line per document at most, so a page sending wrong keys can't flood the log.
    if (wrong_key_reported_.emplace(call.webview_label).second) {
      std::fputs("lintavel: dropped a page call that carried a wrong invoke key\n", stderr);
    }
    if (reply.drop) {
      reply.drop();
    }
    return std::nullopt;
  }

  // A page resends a call as a host message when its request fails, which also happens after the
  // call ran, when the document goes away before reading the answer or comes back from the
  // back/forward cache to a failed request: such a resend never runs the command again. The asking
  // document gets the answer the call had; any other gets nothing.
  if (call.transport == CallTransport::host_message) {
    if (scheme_calls_.ran(call.webview_label, call.callback, call.error)) {
      if (auto kept =
              scheme_calls_.take_answer(call.webview_label, call.callback, call.error, call.document)) {
        reply.answer(std::move(*kept));
      } else if (reply.drop) {
        reply.drop();
      }
      return std::nullopt;
    }
  } else {
    scheme_calls_.record(call.webview_label, call.callback, call.error);
    // Commands answer at once, while the route runs, so `this` is still there when the answer comes.
    reply.answer = [this, answer = std::move(reply.answer), webview = call.webview_label,
                    document = call.document, callback = call.callback,
                    error = call.error](CommandReply command_reply) {
      scheme_calls_.keep_answer(webview, callback, error, document, command_reply);
      answer(std::move(command_reply));
    };
  }

  AccessLookup lookup;
  if (authority_) {
    lookup = authority_->resolve_access(call.name, call.window_label, call.webview_label, origin);
  } else {
    // No policy yet: nothing is granted, and the manifest flag makes the check apply to every call.
    lookup.app_manifest_present = true;
  }
  if (!decide_command_access(call.name, origin, std::move(lookup))) {
    reply.answer(CommandReply::failure(access_refusal_text(call.name)));
    return std::nullopt;
  }
  return origin;
}

void PageBridge::run_command_call(IncomingCall call, const CallOrigin& origin, RouteReply reply) {
  const CommandCall command_call(CommandCall::Parts{
      .name = std::move(call.name),
      .json_arguments = std::move(call.json_arguments),
      .byte_arguments = std::move(call.byte_arguments),
      .headers = std::move(call.headers),
      .window_label = std::move(call.window_label),
      .webview_label = std::move(call.webview_label),
      .document = std::move(call.document),
      .origin = CallOriginInfo{origin.is_local(), call.origin.origin()},
      .app = app_,
  });
  // The target's views point into the call's name, which outlives this use.
  const CommandTarget target = split_command_name(command_call.name());
  reply.answer(run_admitted(target, command_call));
}

void PageBridge::document_started(std::string_view webview_label) {
  if (const auto found = wrong_key_reported_.find(webview_label); found != wrong_key_reported_.end()) {
    wrong_key_reported_.erase(found);
  }
}

void PageBridge::forget_web_view(std::string_view webview_label) {
  document_started(webview_label);
  scheme_calls_.forget_web_view(webview_label);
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
