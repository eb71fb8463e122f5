#include "platform/gtk/shell/gtk_backend.hpp"

namespace lintavel::gtk {

void GtkBackend::evaluate_script(std::string_view webview_label, std::string script) {
  auto* window = find(webview_label);
  if (!window) return;
  webkit_web_view_evaluate_javascript(window->web_view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace lintavel::gtk
