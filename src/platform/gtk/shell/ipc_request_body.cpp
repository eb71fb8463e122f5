#include "platform/gtk/shell/ipc_request_body.hpp"

#include <string>
#include <utility>

namespace lintavel::gtk {
namespace {

// Reads the whole stream into `body`, up to a read error if there is one.
void read_all(GInputStream* stream, std::string& body) {
  char buffer[16384];
  for (;;) {
    GError* raw_error = nullptr;
    const gssize read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &raw_error);
    if (raw_error) {
      g_error_free(raw_error);
      return;
    }
    if (read <= 0) return;
    body.append(buffer, static_cast<std::size_t>(read));
  }
}

}  // namespace

IpcRequestBody lazy_request_body(ObjectRef<WebKitURISchemeRequest> request) {
  return IpcRequestBody([request = std::move(request)] {
    std::string body;
    auto stream = ObjectRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request.get()));
    if (stream) read_all(stream.get(), body);
    return body;
  });
}

}  // namespace lintavel::gtk
