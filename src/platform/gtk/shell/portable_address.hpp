// Addresses and origins between WebKit's form and the shell's portable one; no toolkit header, so
// tests reach it without GTK.
#pragma once

#include <string>
#include <string_view>

namespace lintavel::gtk {

// An address in WebKit's form ("kesta://localhost/x") in the shell's portable form
// ("http://kesta.localhost/x") for the shell's own schemes; others pass unchanged.
[[nodiscard]] std::string to_portable_address(std::string_view webkit_address);

// An origin as the engine gives it ("kesta://localhost", "http://localhost:3000", "null") in the
// portable form, and whether it is one of the shell's own pages.
struct PortableOrigin {
  std::string origin;
  bool local_page = false;
};
[[nodiscard]] PortableOrigin to_portable_origin(std::string_view webkit_origin);

// The web-process extension gives every call-scheme request the sending document's token as its whole
// query (web_process/document_identity.cpp). Takes that query off `webkit_address` and gives the
// token; any other address is left as it is, and gives no token.
[[nodiscard]] std::string take_document_token(std::string& webkit_address);

}  // namespace lintavel::gtk
