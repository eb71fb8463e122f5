// Why the shell needs this: a script it evaluates in a web view runs in whatever document is current
// when the script arrives, which may be a later one than the document it was meant for (a navigation
// to another origin, a reload). Event deliveries and listen scripts carry one document's data and
// callbacks, and a later page that defines the listener registry, or hooks what those scripts call,
// would receive them. So every call names the top-level document it came from, and a script for that
// document is handed here, where the documents are known, and runs only while that document is its
// frame's current one.
#include "platform/gtk/web_process/document_identity.hpp"

#include <cstring>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/web_process/document_messages.hpp"

namespace lintavel::web_process {
namespace {

constexpr const char* token_property = "lintavelDocumentToken";
constexpr const char* page_data_key = "lintavel-page-documents";

// What a page knows of its documents: the isolated world that holds their tokens, and its main frame,
// kept from the first document's start (the engine offers the main frame of a page no other way).
struct PageDocuments {
  explicit PageDocuments(WebKitScriptWorld* isolated) : world(isolated) {}

  WebKitScriptWorld* world;
  lintavel::gtk::WeakObjectRef<WebKitFrame> main_frame;
};

// The token of the page's current top-level document; empty when it has none.
std::string current_token(PageDocuments* documents) {
  const auto frame = documents->main_frame.get();
  return frame ? document_token(frame.get(), documents->world) : std::string();
}

// Read in the isolated world only, where page code never runs.
std::string read_token(JSCContext* isolated) {
  g_autoptr(JSCValue) global = jsc_context_get_global_object(isolated);
  g_autoptr(JSCValue) token = jsc_value_object_get_property(global, token_property);
  if (!token || !jsc_value_is_string(token)) return {};
  g_autofree char* text = jsc_value_to_string(token);
  return text ? text : "";
}

// A call-scheme request leaves while the document that sent it is its page's current one: a document
// that is replaced (same web process) stops its loads first, and one replaced across processes keeps
// its own process. Requests of frames and workers carry their page's top-level document too. The
// engine gives requests of schemes other than http no headers to set, so the token travels as the
// request's whole query, which the shell takes off again; the shell reads nothing else there, and a
// query the page gave is replaced, its own token included.
gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri || !g_str_has_prefix(uri, "ipc:")) return FALSE;
  std::string stamped(uri, std::strcspn(uri, "?#"));
  if (const std::string token = current_token(static_cast<PageDocuments*>(data)); !token.empty()) {
    stamped += '?';
    stamped += document_query_name;
    stamped += '=';
    stamped += token;
  }
  if (stamped != uri) webkit_uri_request_set_uri(request, stamped.c_str());
  return FALSE;
}

gboolean on_page_message(WebKitWebPage*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), document_script_message_name) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(say)"))) return TRUE;
  const char* document = nullptr;
  GVariant* raw_script = nullptr;
  g_variant_get(parameters, "(&s@ay)", &document, &raw_script);
  g_autoptr(GVariant) script = raw_script;
  auto* documents = static_cast<PageDocuments*>(data);
  const auto frame = documents->main_frame.get();
  // A document that is gone, or waits in the back/forward cache, gets nothing; nor does any other.
  if (!frame || !*document || document_token(frame.get(), documents->world) != document) {
    return TRUE;
  }
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_variant_get_fixed_array(script, &size, 1));
  g_autoptr(JSCContext) context = webkit_frame_get_js_context(frame.get());
  g_autoptr(JSCValue) result = jsc_context_evaluate(context, text ? text : "", static_cast<gssize>(size));
  // A throwing page callback must not leave its exception to the next run in this context.
  jsc_context_clear_exception(context);
  return TRUE;
}

}  // namespace

void name_document(WebKitWebPage* page, WebKitFrame* main_frame) {
  auto* documents = static_cast<PageDocuments*>(g_object_get_data(G_OBJECT(page), page_data_key));
  if (!documents) return;
  documents->main_frame.set(main_frame);
  g_autoptr(JSCContext) isolated = webkit_frame_get_js_context_for_script_world(main_frame, documents->world);
  if (!isolated || !read_token(isolated).empty()) return;
  g_autofree char* token = g_uuid_string_random();
  g_autoptr(JSCValue) global = jsc_context_get_global_object(isolated);
  g_autoptr(JSCValue) value = jsc_value_new_string(isolated, token);
  jsc_value_object_define_property_data(global, token_property, static_cast<JSCValuePropertyFlags>(0), value);
}

std::string document_token(WebKitFrame* frame, WebKitScriptWorld* world) {
  g_autoptr(JSCContext) isolated = webkit_frame_get_js_context_for_script_world(frame, world);
  return isolated ? read_token(isolated) : std::string();
}

void watch_page_documents(WebKitWebPage* page, WebKitScriptWorld* world) {
  auto* documents = new PageDocuments(world);
  g_object_set_data_full(G_OBJECT(page), page_data_key, documents,
                         [](gpointer data) { delete static_cast<PageDocuments*>(data); });
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), documents);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), documents);
}

}  // namespace lintavel::web_process
