// Shared test doubles for the page bridge: recorded web views, responders and a small bridge.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json/json.hpp"
#include "shell/bridge/ipc_scheme.hpp"
#include "shell/bridge/page_bridge.hpp"

namespace lintavel::testing {

inline const std::string kKey = "abcdefghij0123456789";
// The document of the web view that the fixture's calls come from, as the web-view layer names it.
inline const std::string kDocument = "document-1";

struct RecordedWebViews final : WebViewAccess {
  std::set<std::string, std::less<>> alive{"main", "splash"};
  struct DocumentScript {
    std::string webview;
    std::string document;
    std::string script;
  };
  std::vector<DocumentScript> document_scripts;
  // Host-message answers, as the posting documents received them: web view, script.
  std::vector<std::pair<std::string, std::string>> answers;
  int dropped_answers = 0;

  [[nodiscard]] bool web_view_exists(std::string_view label) const override { return alive.contains(label); }
  void evaluate_in_document(std::string_view label, std::string_view document, std::string script) override {
    document_scripts.push_back({std::string(label), std::string(document), std::move(script)});
  }

  // The responder of a host message posted by a document of `webview`.
  HostMessageResponder responder(std::string webview) {
    struct Sink final : HostMessageResponder::Sink {
      RecordedWebViews* views;
      std::string webview;
      Sink(RecordedWebViews* v, std::string w) : views(v), webview(std::move(w)) {}
      void respond(std::string script) override { views->answers.emplace_back(webview, std::move(script)); }
      void drop() override { ++views->dropped_answers; }
    };
    return HostMessageResponder(std::make_shared<Sink>(this, std::move(webview)));
  }
};

// What a responder was told: an answer, a drop, or nothing.
struct ResponderRecord {
  std::optional<SchemeResponse> answer;
  bool dropped = false;
};

struct RecordingSink final : IpcResponder::Sink {
  std::shared_ptr<ResponderRecord> record = std::make_shared<ResponderRecord>();
  void respond(SchemeResponse response) override { record->answer = std::move(response); }
  void drop() override { record->dropped = true; }
};

inline std::optional<std::string> header_of(const SchemeResponse& response, std::string_view name) {
  for (const auto& [header, value] : response.headers) {
    if (header == name) return value;
  }
  return std::nullopt;
}

// The built-in access policy with the development origin as the web application's.
inline std::shared_ptr<const SharedAccessAuthority> test_authority() {
  static const auto authority = std::make_shared<const SharedAccessAuthority>(
      make_built_in_access_authority("http://localhost:3000").value());
  return authority;
}

// A bridge under the built-in access policy whose dispatcher knows one command.
struct BridgeFixture {
  RecordedWebViews web_views;
  std::vector<std::string> dispatched;
  PageBridge bridge{InvokeKey::from_text_for_testing(kKey),
                    [this](const CommandCall& call) -> std::optional<CommandReply> {
                      dispatched.push_back(call.name());
                      if (call.name() == "get_desktop_app_info") {
                        return CommandReply::success_json(R"({"platform":"linux","version":"0.17.3"})");
                      }
                      return std::nullopt;
                    },
                    web_views};

  BridgeFixture() { bridge.set_access_authority(test_authority()); }

  // A well-formed call-scheme POST from the remote web application in window "main".
  static IpcRequest post(std::string path, std::string body = "{}") {
    IpcRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/" + std::move(path);
    request.headers = {{"Content-Type", "application/json"},
                       {"Kesta-Invoke-Key", kKey},
                       {"Origin", "http://localhost:3000"},
                       {"Kesta-Callback", "11"},
                       {"Kesta-Error", "22"}};
    request.body = std::move(body);
    request.labels = {"main", "main"};
    request.document = kDocument;
    return request;
  }

  ResponderRecord send(IpcRequest request) {
    auto sink = std::make_shared<RecordingSink>();
    auto record = sink->record;
    handle_ipc_scheme(bridge, std::move(request), IpcResponder(sink));
    return *record;
  }
};

inline void set_header(IpcRequest& request, std::string_view name, std::optional<std::string> value) {
  std::erase_if(request.headers, [&](const auto& header) { return header.first == name; });
  if (value) request.headers.emplace_back(std::string(name), std::move(*value));
}

}  // namespace lintavel::testing
