/*
 * Runs script in the web view found by its label, either straight through WebKit's evaluation call
 * or as a message to the web-process extension naming the document it is for. Both methods return
 * without effect when the label finds no window.
 */
#include "platform/gtk/shell/gtk_backend.hpp"

#include <string>

#include "platform/gtk/web_process/document_messages.hpp"

namespace lintavel::gtk {

void GtkBackend::evaluate_script(std::string_view webview_label, std::string script) {
  auto* window = find(webview_label);
  if (!window) return;
  // The call has no cancellable and no callback, so the script's result and any error it throws
  // are dropped.
  webkit_web_view_evaluate_javascript(window->web_view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Handed to the web-process extension, which runs it only while that document is the page's current
// one (web_process/document_identity.cpp).
void GtkBackend::evaluate_script_in_document(std::string_view webview_label, std::string_view document,
                                             std::string script) {
  auto* window = find(webview_label);
  // An empty document token returns without sending anything.
  if (!window || document.empty()) return;
  const std::string token(document);
  // The script goes as a byte array of exactly script.size() bytes with no terminator, packed with
  // the token as "(s@ay)".
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, script.data(), script.size(), 1);
  webkit_web_view_send_message_to_page(window->web_view,
                                       webkit_user_message_new(web_process::document_script_message_name,
                                                               g_variant_new("(s@ay)", token.c_str(), bytes)),
                                       nullptr, nullptr, nullptr);
}

}  // namespace lintavel::gtk
