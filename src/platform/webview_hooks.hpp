// What the page bridge and the local pages plug into every web view: scripts, scheme requests,
// host messages. Addresses and origins reach these hooks in the shell's portable form
// ("kesta://localhost/...", "ipc://localhost/...", local origin "http://kesta.localhost").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/url/web_url.hpp"

namespace lintavel {

class ShellHandle;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The web view a hook is about; in this system a web view's label equals its window's.
struct WebViewLabels {
  std::string webview;
  std::string window;
};

// Called once per web view as it is created: the document-start scripts, run in this order at the
// start of every document of that web view.
using WebViewScriptsProvider = std::function<std::vector<std::string>(const WebViewLabels&)>;

// The body of one "ipc" request. The layer hands it over unread: the core reads it only for a call it
// is about to run, so a request refused on its headers never has its body copied, however large.
class IpcRequestBody {
 public:
  using Reader = std::function<std::string()>;

  IpcRequestBody() = default;
  // A body already in memory (tests, the headless layer); implicit so that a text can be assigned.
  IpcRequestBody(std::string bytes) : bytes_(std::move(bytes)) {}  // NOLINT(google-explicit-constructor)
  explicit IpcRequestBody(Reader reader) : reader_(std::move(reader)) {}

  // The whole body. The layer's reader runs once, at the first read.
  [[nodiscard]] std::string read() {
    if (auto reader = std::exchange(reader_, nullptr)) bytes_ = reader();
    return bytes_;
  }

 private:
  std::string bytes_;
  Reader reader_;
};

// Names one top-level document of a web view for as long as it lives: each new document of the web
// view (a navigation, a reload) gets a new one. The web-view layer gives it, out of reach of page
// code; empty when the layer cannot tell which document spoke.
using DocumentToken = std::string;

// One request to the "ipc" scheme.
struct IpcRequest {
  std::string method;
  std::string url;      // "ipc://localhost/<path>"
  HttpHeaders headers;  // as sent, "Origin" in portable form
  IpcRequestBody body;
  WebViewLabels labels;
  DocumentToken document;  // the top-level document of the web view when the request was sent
  // True only when the layer knows the requesting document came from the shell's local-page scheme.
  // The "Origin" header cannot tell: a real http server may answer at the local host name.
  bool from_local_page = false;
};

struct SchemeResponse {
  int status = 200;
  HttpHeaders headers;
  std::string body;  // bytes
};

// Answers one ipc request at most once, from any thread. drop() disposes of the request so that no
// answer reaches the page: the page's request fails as one that could not be loaded, and its body is
// never read. A responder destroyed unused drops the same way.
class IpcResponder {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void respond(SchemeResponse response) = 0;
    virtual void drop() = 0;
  };

  IpcResponder() = default;
  explicit IpcResponder(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) {}

  void respond(SchemeResponse response) {
    if (auto sink = std::exchange(sink_, nullptr)) sink->respond(std::move(response));
  }
  void drop() {
    if (auto sink = std::exchange(sink_, nullptr)) sink->drop();
  }
  [[nodiscard]] bool answered() const { return sink_ == nullptr; }

 private:
  std::shared_ptr<Sink> sink_;
};

using IpcRequestHandler = std::function<void(const ShellHandle&, IpcRequest, IpcResponder)>;

// The global through which the web-view layer lets a top-level document post host messages, a
// function taking one text. The host object takes it at document start and removes it.
inline constexpr const char* host_message_handler_name = "__KESTA_HOST_POST__";

// Answers one host message at most once, from any thread, with a script that runs in the document
// that posted the message, and only while that document is its frame's current one: an answer never
// reaches a later document of the web view. drop(), or destroying the responder unused, sends nothing.
class HostMessageResponder {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void respond(std::string script) = 0;
    virtual void drop() = 0;
  };

  HostMessageResponder() = default;
  explicit HostMessageResponder(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) {}

  void respond(std::string script) {
    if (auto sink = std::exchange(sink_, nullptr)) sink->respond(std::move(script));
  }
  void drop() {
    if (auto sink = std::exchange(sink_, nullptr)) sink->drop();
  }

 private:
  std::shared_ptr<Sink> sink_;
};

// One text a top-level document posted with window.ipc.postMessage.
struct HostMessage {
  WebViewLabels labels;
  // The posting document's origin as the engine knows it (never the web view's address, which can
  // belong to a navigation that has only started), portable form; "null" when opaque.
  std::string origin;
  std::string text;
  bool from_local_page = false;  // as in IpcRequest
  DocumentToken document;        // the posting document
  // The only way back to the posting document.
  HostMessageResponder responder;
};

using HostMessageHandler = std::function<void(const ShellHandle&, const HostMessage&)>;

// One request to the "kesta" local-page scheme.
struct LocalPageRequest {
  std::string url;            // "kesta://localhost/<path>[?query][#fragment]"
  std::string window_origin;  // fixed from the web view's first address
  WebViewLabels labels;
};

using LocalPageHandler = std::function<SchemeResponse(const LocalPageRequest&)>;

// The origin a web view's answers allow, fixed from its first address: "scheme://host[:port]" for
// http and https, "null" for data:, "http://<scheme>.localhost" for any other scheme.
[[nodiscard]] std::string window_origin_for(std::string_view scheme, std::string_view host,
                                            std::optional<std::uint16_t> port);
[[nodiscard]] std::string window_origin_for(const WebUrl& first_address);
// The same from an address in portable form; "null" when it does not parse.
[[nodiscard]] std::string window_origin_for(const std::string& address);

}  // namespace lintavel
