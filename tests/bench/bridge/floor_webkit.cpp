// The floor of a page call: the least a WebKitGTK program does to answer a POST from a page on the
// benchmark's origin over a custom scheme. The scheme is registered as the shell registers its own
// (secure, CORS-enabled) and every request is answered with the same fixed bytes, so what remains is
// the engine's own cost of a request and its answer. Loads the bridge benchmark's page, which times
// its fetch loop the way it times the shell's invoke loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr char kPage[] = "http://localhost:3000/?floor";
constexpr char kAnswer[] = R"({"name":"Lintavel","version":"0.17.3"})";

void answer(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kAnswer, std::strlen(kAnswer), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, std::strlen(kAnswer));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // A page of another origin reads the answer only when the scheme allows it, and asks first
  // (preflight) when the request carries headers of its own.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "ipc", answer, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 820);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kPage);
  gtk_main();
  return 0;
}
