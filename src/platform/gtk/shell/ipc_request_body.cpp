#include "platform/gtk/shell/ipc_request_body.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace lintavel::gtk {
namespace {

// Reads at most `limit` bytes (all of them when `limit` is 0) into `body`; false on a read error.
bool read_up_to(GInputStream* stream, std::size_t limit, std::string& body) {
  char buffer[16384];
  for (;;) {
    std::size_t wanted = sizeof buffer;
    if (limit != 0) {
      if (body.size() >= limit) return true;
      wanted = std::min(wanted, limit - body.size());
    }
    GError* raw_error = nullptr;
    const gssize read = g_input_stream_read(stream, buffer, wanted, nullptr, &raw_error);
    if (raw_error) {
      g_error_free(raw_error);
      return false;
    }
    if (read <= 0) return true;
    body.append(buffer, static_cast<std::size_t>(read));
  }
}

}  // namespace

IpcRequestBody lazy_request_body(ObjectRef<WebKitURISchemeRequest> request) {
  return IpcRequestBody([request = std::move(request)] {
    std::string body;
    auto stream = ObjectRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request.get()));
    if (stream) (void)read_up_to(stream.get(), 0, body);
    return body;
  });
}

bool body_fits_held_request(WebKitURISchemeRequest* request) {
  auto stream = ObjectRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return true;
  std::string head;
  return read_up_to(stream.get(), kHeldRequestBodyBytes + 1, head) && head.size() <= kHeldRequestBodyBytes;
}

}  // namespace lintavel::gtk
