#include "platform/gtk/shell/portable_address.hpp"

#include "platform/gtk/web_process/document_messages.hpp"

namespace lintavel::gtk {

std::string to_portable_address(std::string_view address) {
  for (std::string_view scheme : {"kesta", "ipc"}) {
    const std::string prefix = std::string(scheme) + "://localhost";
    if (!address.starts_with(prefix)) continue;
    const std::string_view rest = address.substr(prefix.size());
    // "kesta://localhost.example/" names another host.
    if (!rest.empty() && std::string_view("/?#:").find(rest.front()) == std::string_view::npos) continue;
    return "http://" + std::string(scheme) + ".localhost" + std::string(rest);
  }
  return std::string(address);
}

PortableOrigin to_portable_origin(std::string_view webkit_origin) {
  // Only the local-page scheme's own documents are the shell's pages. A real http(s) document at
  // kesta.localhost (WebKit sends every *.localhost name to the loopback, where any server may
  // answer) keeps its origin and is not local.
  if (webkit_origin == "kesta://localhost") return {"http://kesta.localhost", true};
  return {to_portable_address(webkit_origin), false};
}

std::string take_document_token(std::string& webkit_address) {
  const auto query = webkit_address.find('?');
  if (query == std::string::npos) return {};
  const std::string head = std::string(web_process::document_query_name) + "=";
  const std::string_view rest = std::string_view(webkit_address).substr(query + 1);
  if (!rest.starts_with(head) || rest.size() == head.size() ||
      rest.find_first_of("&#") != std::string_view::npos) {
    return {};
  }
  std::string token(rest.substr(head.size()));
  webkit_address.erase(query);
  return token;
}

}  // namespace lintavel::gtk
