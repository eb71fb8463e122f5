// The web process's names for the top-level documents of its pages: tokens that page code can neither
// read nor forge, on what a document sends, and the only way into one document.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace lintavel::web_process {

// Gives the main frame's current document a token of its own, unless it has one; called as each
// top-level document of a watched page starts. The token lives on the document's global object in the
// page's isolated script world, which page code never sees and which comes back with the document when
// the back/forward cache restores it.
void name_document(WebKitWebPage* page, WebKitFrame* main_frame);

// The token of the frame's current document; empty when it has none.
[[nodiscard]] std::string document_token(WebKitFrame* frame, WebKitScriptWorld* world);

// Stamps the page's call-scheme requests with the token of its current document, and runs the scripts
// the shell sends to one document in that document alone. `world` is an isolated script world that
// lives as long as the web process.
void watch_page_documents(WebKitWebPage* page, WebKitScriptWorld* world);

}  // namespace lintavel::web_process
