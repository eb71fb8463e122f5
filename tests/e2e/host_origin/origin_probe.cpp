// The GTK web-view layer with a recording core: opens one window at the address given (or the local
// page for "local") and prints, as one JSON line on stdout, every host message and every call-scheme
// request that reaches the core, with the origin and the local-page mark the layer gave it. No
// invoke key is involved: this shows what the layer tells the core, before any key or grant check.
//
//     origin_probe ADDRESS|local
#include <cstdio>
#include <string>

#include "base/json/json.hpp"
#include "platform/shell.hpp"

namespace {

// `view` is the web view's current address: what an origin taken from the web view would have been.
void print_line(const lintavel::ShellHandle& handle, std::string_view via, std::string_view origin,
                bool local, std::string_view text) {
  std::string line = "{\"via\":";
  lintavel::append_json_string(via, line);
  line += ",\"view\":";
  lintavel::append_json_string(lintavel::webview_url(handle, "main").value_or(""), line);
  line += ",\"origin\":";
  lintavel::append_json_string(origin, line);
  line += local ? ",\"local\":true,\"text\":" : ",\"local\":false,\"text\":";
  lintavel::append_json_string(text, line);
  line += "}\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// The local page: posts by both transports, like the remote fixture pages.
constexpr std::string_view local_page = R"(<!doctype html><meta charset="utf-8"><title>local</title><script>
window.__KESTA_HOST_POST__('local-top');
fetch('ipc://localhost/probe', { method: 'POST', body: 'local-top' });
</script>)";

}  // namespace

int main(int argc, char** argv) {
  using namespace lintavel;
  if (argc != 2) {
    std::fputs("usage: origin_probe ADDRESS|local\n", stderr);
    return 2;
  }
  const std::string address = argv[1];
  auto builder = new_shell_builder();
  set_host_message_handler(builder, [](const ShellHandle& handle, const HostMessage& message) {
    print_line(handle, "host", message.origin, message.from_local_page, message.text);
  });
  set_ipc_request_handler(builder, [](const ShellHandle& handle, IpcRequest request, IpcResponder responder) {
    std::string origin;
    for (const auto& [name, value] : request.headers) {
      if (name == "Origin") origin = value;
    }
    if (request.method == "POST")
      print_line(handle, "ipc", origin, request.from_local_page, request.body.read());
    responder.respond(SchemeResponse{
        200, {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Allow-Headers", "*"}}, ""});
  });
  set_local_page_handler(builder, [](const LocalPageRequest&) {
    return SchemeResponse{200, {{"Content-Type", "text/html"}}, std::string(local_page)};
  });
  set_setup_hook(builder, [address](ShellApp& app) -> Status {
    WindowUrl url = LocalPage{"/"};
    if (address != "local") {
      auto parsed = parse_web_url(address);
      if (!parsed) return std::move(parsed).take_error();
      url = std::move(parsed).value();
    }
    auto spec = new_window_spec(app, "main", std::move(url));
    set_window_flag(spec, WindowFlag::visible, true);
    auto window = build_window(std::move(spec));
    if (!window) return std::move(window).take_error();
    return ok_status();
  });
  auto error = run_shell(std::move(builder), ShellIdentity{"ir.lintavel.probe", "Origin probe"});
  std::fprintf(stderr, "%s\n", error.text.c_str());
  return 1;
}
