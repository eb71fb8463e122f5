// What the shell and the web-process extension agree on to name a web view's top-level documents and
// to reach one of them; see web_process/document_identity.cpp.
#pragma once

namespace lintavel::web_process {

// Set by the extension on every request of the call scheme as the request's whole query,
// "?lintavel-document=" + the token of the top-level document of the page that sent it.
inline constexpr const char* document_query_name = "lintavel-document";

// From the shell to a page: (document token, script bytes). The script runs only in that document, and
// only while it is its frame's current one.
inline constexpr const char* document_script_message_name = "lintavel-document-script";

}  // namespace lintavel::web_process
