#include "platform/gtk/shell/scheme_requests.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/gtk/shell/gtk_backend.hpp"
#include "platform/gtk/shell/ipc_request_body.hpp"

namespace lintavel::gtk {

namespace {

constexpr std::string_view own_schemes[] = {"kesta", "ipc"};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void finish_request(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  OwnedBytes bytes(g_bytes_new(response.body.data(), response.body.size()));
  auto stream = ObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto answer = ObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    if (equals_ignoring_case(name, "Content-Type")) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void on_local_page_request(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] { static_cast<GtkBackend*>(data)->serve_local_page(request); });
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] { static_cast<GtkBackend*>(data)->serve_ipc(request); });
}

// Answers a request of the ipc scheme on the main thread, from whichever thread the core answers.
class IpcSink final : public IpcResponder::Sink {
 public:
  IpcSink(GtkBackend* backend, ObjectRef<WebKitURISchemeRequest> request)
      : backend_(backend), request_(std::move(request)) {}
  ~IpcSink() override {
    if (request_) end_unanswered(backend_, std::move(request_));
  }
  void respond(SchemeResponse response) override {
    auto request = std::move(request_);
    if (!request) return;
    backend_->handle().run_on_main_thread(
        [request, response = std::move(response)] { finish_request(request.get(), response); });
  }
  void drop() override {
    if (request_) end_unanswered(backend_, std::move(request_));
  }

 private:
  // A dropped request is ended at once with the plain load failure a page sees for any request that
  // can't be served, and no answer: it is the same whatever key the request carried, so the page
  // learns nothing about the key, and nothing of the request is kept. Its body is never looked at:
  // the engine's reader of a custom-scheme request body crashes this process when the body is backed
  // by a Blob (Blob, File, FormData holding a file), which any page, frame or worker can send here.
  static void end_unanswered(GtkBackend* backend, ObjectRef<WebKitURISchemeRequest> request) {
    backend->handle().run_on_main_thread([request = std::move(request)] {
      OwnedError error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "Load failed"));
      webkit_uri_scheme_request_finish_error(request.get(), error.get());
    });
  }

  GtkBackend* backend_;
  ObjectRef<WebKitURISchemeRequest> request_;
};

}  // namespace

void register_own_schemes(WebKitWebContext* context, GtkBackend* backend) {
  webkit_web_context_register_uri_scheme(context, "kesta", &on_local_page_request, backend, nullptr);
  webkit_web_context_register_uri_scheme(context, "ipc", &on_ipc_request, backend, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (auto scheme : own_schemes) {
    const std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
}

void GtkBackend::serve_local_page(WebKitURISchemeRequest* request) {
  auto* window = find(webkit_uri_scheme_request_get_web_view(request));
  LocalPageRequest page{webkit_uri_scheme_request_get_uri(request), window ? window->window_origin : "null",
                        window ? WebViewLabels{window->label, window->label} : WebViewLabels{}};
  finish_request(request, builder_.local_page_handler(page));
}

void GtkBackend::serve_ipc(WebKitURISchemeRequest* request) {
  auto* window = find(webkit_uri_scheme_request_get_web_view(request));
  IpcRequest call;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method ? method : "GET";
  call.url = webkit_uri_scheme_request_get_uri(request);
  call.document = take_document_token(call.url);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      if (equals_ignoring_case(name, "Origin")) {
        auto origin = to_portable_origin(value);
        call.headers.emplace_back(name, std::move(origin.origin));
        call.from_local_page = origin.local_page;
      } else {
        call.headers.emplace_back(name, value);
      }
    }
  }
  call.body = lazy_request_body(ObjectRef<WebKitURISchemeRequest>::retain(request));
  if (window) call.labels = WebViewLabels{window->label, window->label};
  IpcResponder responder(std::make_shared<IpcSink>(this, ObjectRef<WebKitURISchemeRequest>::retain(request)));
  if (builder_.ipc_handler) builder_.ipc_handler(*handle_, std::move(call), std::move(responder));
}

}  // namespace lintavel::gtk
