#include "shell/bridge/ipc_scheme.hpp"

#include <memory>

#include "base/json/json.hpp"

namespace lintavel {
namespace {

SchemeResponse plain_text_answer(int status, std::string text) {
  return SchemeResponse{status, {{"Content-Type", "text/plain"}}, std::move(text)};
}

void send(IpcResponder& responder, SchemeResponse answer) {
  finish_ipc_answer(answer);
  responder.respond(std::move(answer));
}

}  // namespace

void finish_ipc_answer(SchemeResponse& answer) {
  answer.headers.emplace_back("Access-Control-Allow-Origin", "*");
  answer.headers.emplace_back("Access-Control-Expose-Headers", "Kesta-Response");
}

SchemeResponse answer_ipc_call(const CommandReply& reply) {
  switch (reply.kind()) {
    case CommandReply::Kind::json:
      return SchemeResponse{
          200, {{"Kesta-Response", "ok"}, {"Content-Type", "application/json"}}, reply.text()};
    case CommandReply::Kind::bytes:
      return SchemeResponse{200,
                            {{"Kesta-Response", "ok"}, {"Content-Type", "application/octet-stream"}},
                            std::string(reply.bytes().begin(), reply.bytes().end())};
    case CommandReply::Kind::failure:
      break;
  }
  std::string body;
  append_json_string(reply.text(), body);
  return SchemeResponse{
      200, {{"Kesta-Response", "error"}, {"Content-Type", "application/json"}}, std::move(body)};
}

void handle_ipc_scheme(PageBridge& bridge, IpcRequest request, IpcResponder responder) {
  if (request.method == "OPTIONS") {
    send(responder, SchemeResponse{200, {{"Access-Control-Allow-Headers", "*"}}, {}});
    return;
  }
  if (request.method != "POST") {
    send(responder, plain_text_answer(405, "only POST and OPTIONS are allowed"));
    return;
  }
  if (!bridge.web_views().web_view_exists(request.labels.webview)) {
    send(responder, plain_text_answer(500, "failed to acquire webview reference"));
    return;
  }
  auto call = parse_ipc_request(request);
  if (!call) {
    send(responder, plain_text_answer(500, call.error()));
    return;
  }
  auto shared = std::make_shared<IpcResponder>(std::move(responder));
  bridge.route_command_call(
      std::move(call).value(),
      RouteReply{
          .answer = [shared](CommandReply reply) { send(*shared, answer_ipc_call(reply)); },
          .drop = [shared] { shared->drop(); },
      });
}

}  // namespace lintavel
