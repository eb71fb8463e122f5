#include "platform/gtk/shell/page_events.hpp"

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/gtk/shell/gtk_backend.hpp"
#include "platform/gtk/shell/host_message_reply.hpp"

namespace lintavel::gtk {

namespace {

// The web-process extension lies in a folder beside the executable: the place is fixed by where the
// program was built or put, never by anything a page or its address can reach.
Result<std::string> web_process_extension_folder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return make_error("cannot find the web-process extension: " + error.message());
  const auto folder = executable.parent_path() / "web-process-extensions";
  if (!std::filesystem::is_regular_file(folder / "liblintavel_web_process.so", error)) {
    return make_error("the web-process extension is missing: " +
                      (folder / "liblintavel_web_process.so").string());
  }
  return folder.string();
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  guarded([&] { window->backend->page_load_changed(*window, load_event); });
}

// A failed navigation completes: the engine shows its error page in place of the document. One that
// was cancelled (replaced by another navigation, or turned into a download) gets no page and does not.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent load_event, gchar*, GError* error, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  window->load_cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                           g_error_matches(error, WEBKIT_POLICY_ERROR,
                                           WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  // A load cancelled before it committed leaves the document in place (any other failure shows the
  // engine's error page, a new document).
  if (window->load_cancelled && load_event == WEBKIT_LOAD_STARTED) {
    answer_leaving_asks(window->leaving_asks.load_abandoned(), true);
  }
  return FALSE;
}

// Host messages arrive from the web-process extension (web_process/host_poster.cpp) as
// (origin of the posting document, its token, text); the reply to the message is the way back to that
// document.
gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), leaving_message_name) == 0) {
    answer_leaving_asks(window->leaving_asks.add(ObjectRef<WebKitUserMessage>::retain(message)), false);
    return TRUE;
  }
  if (g_strcmp0(webkit_user_message_get_name(message), host_message_name) != 0) return FALSE;
  guarded([&] {
    auto responder = host_message_responder(window->backend->handle(), message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssay)"))) return;
    const char* origin = nullptr;
    const char* document = nullptr;
    GVariant* raw_bytes = nullptr;
    g_variant_get(parameters, "(&s&s@ay)", &origin, &document, &raw_bytes);
    const OwnedVariant bytes(raw_bytes);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_variant_get_fixed_array(bytes.get(), &size, 1));
    window->backend->host_message(*window, origin, document, std::string(text ? text : "", text ? size : 0),
                                  std::move(responder));
  });
  return TRUE;
}

}  // namespace

Status attach_web_process_extension(WebKitWebContext* context) {
  // Host messages reach the shell only through the web-process extension, which knows the posting
  // document (see web_process/host_poster.cpp).
  auto extensions = web_process_extension_folder();
  if (!extensions) return std::move(extensions).take_error();
  webkit_web_context_set_web_extensions_directory(context, extensions->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(ss)", host_message_handler_name, host_message_name));
  return ok_status();
}

void watch_page_events(NativeWindow& window) {
  g_signal_connect(window.web_view, "load-changed", G_CALLBACK(on_load_changed), &window);
  g_signal_connect(window.web_view, "load-failed", G_CALLBACK(on_load_failed), &window);
  g_signal_connect(window.web_view, "user-message-received", G_CALLBACK(on_user_message), &window);
}

void GtkBackend::page_load_changed(NativeWindow& window, WebKitLoadEvent load_event) {
  PageLoadStage stage;
  switch (load_event) {
    case WEBKIT_LOAD_STARTED:
      window.load_cancelled = false;
      window.leaving_asks.load_started();
      return;
    case WEBKIT_LOAD_COMMITTED:
      // The old document did leave.
      answer_leaving_asks(window.leaving_asks.document_replaced(), false);
      stage = PageLoadStage::started;
      break;
    case WEBKIT_LOAD_FINISHED:
      if (window.load_cancelled) return;
      stage = PageLoadStage::finished;
      break;
    default:
      return;
  }
  const char* uri = webkit_web_view_get_uri(window.web_view);
  if (!uri) return;
  auto url = parse_web_url(to_portable_address(uri));
  if (!url) return;
  const ShellWindow shell_window(*handle_, window.label);
  const PageLoadInfo info{std::move(url).value(), stage};
  if (auto handler = window.page_load_handler) handler(shell_window, info);
  for (const auto& listener : builder_.page_load_listeners) listener(shell_window, info);
}

void GtkBackend::host_message(NativeWindow& window, std::string_view origin, std::string_view document,
                              std::string text, HostMessageResponder responder) {
  if (!builder_.host_message_handler) return;
  auto portable = to_portable_origin(origin);
  HostMessage message{WebViewLabels{window.label, window.label},
                      std::move(portable.origin),
                      std::move(text),
                      portable.local_page,
                      std::string(document),
                      std::move(responder)};
  builder_.host_message_handler(*handle_, message);
}

std::optional<std::string> GtkBackend::webview_url(std::string_view webview_label) const {
  auto* window = find(webview_label);
  if (!window) return std::nullopt;
  const char* uri = webkit_web_view_get_uri(window->web_view);
  return to_portable_address(uri ? uri : "");
}

}  // namespace lintavel::gtk
