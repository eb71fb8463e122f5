/*
 * Answers requests of the call scheme: preflights and wrong methods at once, then the headers are
 * read and the call admitted, and only then its body read and the command run. answer_ipc_call
 * turns the command's reply into a response. Every answer passes through send, so each one carries
 * the two CORS headers.
 */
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
  // A failure still answers 200; only the Kesta-Response value "error" marks it, with the message
  // encoded as a JSON string.
  std::string body;
  append_json_string(reply.text(), body);
  return SchemeResponse{
      200, {{"Kesta-Response", "error"}, {"Content-Type", "application/json"}}, std::move(body)};
}

void handle_ipc_scheme(PageBridge& bridge, IpcRequest request, IpcResponder responder) {
  // A preflight gets an empty body and allows any request header, without the bridge being
  // consulted.
  if (request.method == "OPTIONS") {
    send(responder, SchemeResponse{200, {{"Access-Control-Allow-Headers", "*"}}, {}});
    return;
  }
  if (request.method != "POST") {
    send(responder, plain_text_answer(405, "only POST and OPTIONS are allowed"));
    return;
  }
  // Checked before the headers are parsed, so a request from a web view that is gone gets this 500
  // even if its headers are bad too.
  if (!bridge.web_views().web_view_exists(request.labels.webview)) {
    send(responder, plain_text_answer(500, "failed to acquire webview reference"));
    return;
  }
  auto head = parse_ipc_head(request);
  if (!head) {
    send(responder, plain_text_answer(500, head.error()));
    return;
  }
  // Shared so that the answer and drop closures reach one responder, and the closures keep it
  // alive after this function returns.
  auto shared = std::make_shared<IpcResponder>(std::move(responder));
  RouteReply reply{
      .answer = [shared](CommandReply reply) { send(*shared, answer_ipc_call(reply)); },
      .drop = [shared] { shared->drop(); },
  };
  // The body is read only for a call that will run: one dropped for its key, or refused, is ended
  // without its body ever being read, whatever it carries.
  const auto origin = bridge.admit_command_call(head->call, reply);
  if (!origin) {
    return;
  }
  // A body that doesn't parse answers 500 with the reader's text after admission, and the command
  // never runs.
  if (auto read = read_ipc_arguments(head->call, head->body_form, request.body.read()); !read) {
    send(*shared, plain_text_answer(500, read.error()));
    return;
  }
  bridge.run_command_call(std::move(head->call), *origin, std::move(reply));
}

}  // namespace lintavel
