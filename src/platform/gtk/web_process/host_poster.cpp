// The web-process side of host messages: gives each top-level document a poster whose texts reach
// the shell together with the origin of the document that posted them.
//
// Why it lives in the web process: WebKit's script message handlers exist in every frame and do not
// say which frame posted, so the shell could only take a message's origin from the web view's
// address. That is the top page's, not the posting frame's, and it follows the web view's
// navigations, not the document that posted. Here each document is known:
// - the poster is defined for top-level documents only: the host object is meant for them alone,
//   and frames of any origin (nested, sandboxed, about:blank, srcdoc, data:) get nothing to post with;
// - a poster posts only while its own document is the frame's current one, so a poster kept from an
//   earlier document never speaks for the document that replaced it;
// - the origin is the engine's (self.origin read in an isolated script world, out of reach of page
//   code), read when the text is posted; an opaque origin travels as "null"; so does the posting
//   document's token (document_identity.hpp);
// - the shell's answer comes back as the reply to the message, and runs only in the document that
//   posted it, while that document is still its frame's current one: an answer whose document was
//   replaced (a navigation, a reload) is dropped here, so it can never reach a later document, of any
//   origin. The posting document is known by its script context, which the message holds until the
//   reply comes (every message gets one reply, an empty one when the shell sends nothing), so that the
//   frame gives back the same context exactly while that document is current.
// - a document kept in the back/forward cache is not gone: an answer that comes back while it is cached
//   is kept with the document and runs when the document is shown again (its pageshow), and is dropped
//   with the document when the engine lets go of it (see DocumentState);
// - a document that fired beforeunload asks the shell whether its navigation left it in place (an
//   answer without content, a download); if so its request sender goes back to the call scheme;
// - a callback answer is not evaluated as script text: runCallback is called with the value that the
//   engine's own JSON reader built, so no function the page installed (JSON.parse, Uint8Array) is
//   handed it on the way (see platform/page_answer.hpp).
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/web_process/document_identity.hpp"
#include "platform/kept_answers.hpp"
#include "platform/page_answer.hpp"

namespace {

struct DocumentState;

struct Extension {
  WebKitWebExtension* extension = nullptr;
  WebKitScriptWorld* origin_world = nullptr;  // isolated: page code never runs in it
  std::string poster_name;
  std::string message_name;
  // The top-level documents that posted, by the id each carries in the isolated world; an entry goes
  // when the engine collects that document's isolated global.
  std::map<guint64, std::unique_ptr<DocumentState>> documents;
  guint64 next_document = 1;
};

// What a poster knows of the document it was made for: its page and its (top-level) frame.
struct Poster {
  Poster(Extension* owner, guint64 page, WebKitFrame* top_frame)
      : extension(owner), page_id(page), frame(top_frame) {}

  Extension* extension;
  guint64 page_id;
  lintavel::gtk::WeakObjectRef<WebKitFrame> frame;
};

template <typename T>
struct Unref {
  T* object;
  ~Unref() {
    if (object) g_object_unref(object);
  }
};

struct FreeChars {
  char* text;
  ~FreeChars() { g_free(text); }
};

std::string engine_origin(WebKitFrame* frame, WebKitScriptWorld* world) {
  const Unref<JSCContext> isolated{webkit_frame_get_js_context_for_script_world(frame, world)};
  if (!isolated.object) return "null";
  const Unref<JSCValue> origin{jsc_context_evaluate(isolated.object, "self.origin", -1)};
  if (!origin.object || !jsc_value_is_string(origin.object)) return "null";
  const FreeChars text{jsc_value_to_string(origin.object)};
  if (!text.text || !g_str_is_ascii(text.text)) return "null";
  return text.text;
}

// The parameters of the shell's reply to a message, when they are of `type`; `reply` holds them.
GVariant* finish_reply(GObject* source, GAsyncResult* result, const GVariantType* type,
                       Unref<WebKitUserMessage>& reply) {
  GError* error = nullptr;
  reply.object = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  g_clear_error(&error);
  if (!reply.object) return nullptr;
  GVariant* parameters = webkit_user_message_get_parameters(reply.object);
  return parameters && g_variant_is_of_type(parameters, type) ? parameters : nullptr;
}

// ---- Documents that leave and may come back ----

// The isolated world's global of a top-level document that the extension knows carries the document's
// id, the listener that keeps its state and the request sender's function that ends its leaving state
// (a page-world function, held by the document's own objects so that it goes with them); page code
// never sees that world.
constexpr const char* kDocumentIdName = "lintavelDocument";
constexpr const char* kDocumentListenerName = "lintavelDocumentEvents";
constexpr const char* kDocumentResumeName = "lintavelDocumentResume";

// What the extension keeps of one top-level document. It lives as long as the document's isolated
// global: the engine keeps that global while the document is current or in the back/forward cache,
// and the listener that owns this entry goes when the engine collects it.
struct DocumentState {
  DocumentState(Extension* owner, guint64 document, guint64 page, WebKitFrame* top_frame)
      : place(owner, page, top_frame), id(document) {}

  Poster place;  // its page and frame, as its poster knows them
  guint64 id;
  // Answers that came back while the document was not current.
  lintavel::KeptAnswers kept;
  // Counts trusted beforeunload events: only the outcome of the latest one may end the leaving state.
  guint64 leaving_serial = 0;
};

// Names a document for a callback that may outlive it.
struct DocumentKey {
  Extension* extension;
  guint64 id;
};

DocumentState* find_document(const DocumentKey& key) {
  const auto found = key.extension->documents.find(key.id);
  return found == key.extension->documents.end() ? nullptr : found->second.get();
}

// The id of the frame's current document, 0 when the extension does not know it yet.
guint64 current_document_id(WebKitFrame* frame, WebKitScriptWorld* world) {
  const Unref<JSCContext> isolated{webkit_frame_get_js_context_for_script_world(frame, world)};
  if (!isolated.object) return 0;
  const Unref<JSCValue> global{jsc_context_get_global_object(isolated.object)};
  const Unref<JSCValue> id{jsc_value_object_get_property(global.object, kDocumentIdName)};
  if (!id.object || !jsc_value_is_number(id.object)) return 0;
  return static_cast<guint64>(jsc_value_to_double(id.object));
}

void forget_document(gpointer data) {
  auto* key = static_cast<DocumentKey*>(data);
  key->extension->documents.erase(key->id);
  delete key;
}

void run_answer(JSCContext* context, const std::string& script);

// The document is shown again: what came back for it meanwhile runs now, once.
void run_kept_answers(DocumentState& document, WebKitFrame* frame) {
  const std::vector<std::string> answers = document.kept.take();
  if (answers.empty()) return;
  const Unref<JSCContext> context{webkit_frame_get_js_context(frame)};
  for (const auto& script : answers) run_answer(context.object, script);
}

struct LeavingAsk {
  DocumentKey document;
  guint64 serial;
};

// The shell answers true when the navigation ended and the document stayed.
void on_leaving_outcome(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<LeavingAsk> ask(static_cast<LeavingAsk*>(data));
  Unref<WebKitUserMessage> reply{nullptr};
  GVariant* parameters = finish_reply(source, result, G_VARIANT_TYPE_BOOLEAN, reply);
  if (!parameters || !g_variant_get_boolean(parameters)) return;
  DocumentState* document = find_document(ask->document);
  // A later beforeunload has a navigation of its own on the way.
  if (!document || document->leaving_serial != ask->serial) return;
  const auto frame = document->place.frame.get();
  if (!frame.get() ||
      current_document_id(frame.get(), document->place.extension->origin_world) != document->id) {
    return;
  }
  const Unref<JSCContext> isolated{
      webkit_frame_get_js_context_for_script_world(frame.get(), document->place.extension->origin_world)};
  const Unref<JSCValue> global{jsc_context_get_global_object(isolated.object)};
  const Unref<JSCValue> resume{jsc_value_object_get_property(global.object, kDocumentResumeName)};
  if (!resume.object || !jsc_value_is_function(resume.object)) return;
  const Unref<JSCValue> ignored{jsc_value_function_call(resume.object, G_TYPE_NONE)};
  jsc_context_clear_exception(isolated.object);
}

void ask_whether_left(DocumentState& document, WebKitWebPage* page) {
  const guint64 serial = ++document.leaving_serial;
  const std::string name = document.place.extension->message_name + "-leaving";
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name.c_str(), nullptr), nullptr,
                                       &on_leaving_outcome,
                                       new LeavingAsk{{document.place.extension, document.id}, serial});
}

// Trusted pageshow and beforeunload events of a known document, seen from the isolated world.
void on_document_event(JSCValue* event, gpointer data) {
  const auto* key = static_cast<const DocumentKey*>(data);
  DocumentState* document = find_document(*key);
  if (!document || !event || !jsc_value_is_object(event)) return;
  const Unref<JSCValue> trusted{jsc_value_object_get_property(event, "isTrusted")};
  if (!trusted.object || !jsc_value_to_boolean(trusted.object)) return;
  WebKitWebPage* page = webkit_web_extension_get_page(key->extension->extension, document->place.page_id);
  const auto frame = document->place.frame.get();
  if (!page || !frame.get() ||
      current_document_id(frame.get(), key->extension->origin_world) != document->id) {
    return;
  }
  const Unref<JSCValue> type{jsc_value_object_get_property(event, "type")};
  const FreeChars name{type.object ? jsc_value_to_string(type.object) : nullptr};
  if (!name.text) return;
  if (std::strcmp(name.text, "pageshow") == 0) {
    run_kept_answers(*document, frame.get());
  } else if (std::strcmp(name.text, "beforeunload") == 0) {
    ask_whether_left(*document, page);
  }
}

// The state of the frame's current document, made the first time the document posts.
DocumentState* document_for(Extension* extension, WebKitFrame* frame, guint64 page_id) {
  if (const guint64 id = current_document_id(frame, extension->origin_world)) {
    return find_document({extension, id});
  }
  const Unref<JSCContext> isolated{
      webkit_frame_get_js_context_for_script_world(frame, extension->origin_world)};
  if (!isolated.object) return nullptr;
  const guint64 id = extension->next_document++;
  auto& state = extension->documents[id];
  state = std::make_unique<DocumentState>(extension, id, page_id, frame);
  const Unref<JSCValue> global{jsc_context_get_global_object(isolated.object)};
  const Unref<JSCValue> listener{jsc_value_new_function(
      isolated.object, nullptr, G_CALLBACK(on_document_event), new DocumentKey{extension, id},
      &forget_document, G_TYPE_NONE, 1, JSC_TYPE_VALUE)};
  const Unref<JSCValue> id_value{jsc_value_new_number(isolated.object, static_cast<double>(id))};
  jsc_value_object_define_property_data(global.object, kDocumentIdName, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        id_value.object);
  jsc_value_object_define_property_data(global.object, kDocumentListenerName, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        listener.object);
  for (const char* type : {"pageshow", "beforeunload"}) {
    const Unref<JSCValue> added{jsc_value_object_invoke_method(global.object, "addEventListener",
                                                               G_TYPE_STRING, type, JSC_TYPE_VALUE,
                                                               listener.object, G_TYPE_NONE)};
  }
  jsc_context_clear_exception(isolated.object);
  return state.get();
}

// The request sender hands over the function that ends its leaving state once, before page code runs;
// a document whose window object was cleared for new scripts takes the next one.
void take_resume(WebKitFrame* frame, WebKitScriptWorld* world, JSCValue* function) {
  const Unref<JSCContext> isolated{webkit_frame_get_js_context_for_script_world(frame, world)};
  if (!isolated.object) return;
  const Unref<JSCValue> global{jsc_context_get_global_object(isolated.object)};
  if (jsc_value_object_has_property(global.object, kDocumentResumeName)) return;
  jsc_value_object_define_property_data(global.object, kDocumentResumeName, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        function);
}

// ---- Answers of host messages ----

// A posted message waiting for its answer.
struct PendingAnswer {
  PendingAnswer(WebKitFrame* top_frame, JSCContext* posting, DocumentKey owner)
      : frame(top_frame), context(JSC_CONTEXT(g_object_ref(posting))), document(owner) {}
  ~PendingAnswer() { g_object_unref(context); }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  lintavel::gtk::WeakObjectRef<WebKitFrame> frame;
  JSCContext* context;  // the posting document's, in the page's own script world
  DocumentKey document;
};

void run_callback(JSCContext* context, const lintavel::PageAnswer& answer) {
  JSCValue* raw = nullptr;
  if (answer.kind == lintavel::PageAnswer::Kind::bytes) {
    const std::size_t size = answer.bytes.size();
    void* data = g_malloc(size == 0 ? 1 : size);
    if (size != 0) std::memcpy(data, answer.bytes.data(), size);
    raw = jsc_value_new_array_buffer(context, data, size, g_free, data);
  } else {
    raw = jsc_value_new_from_json(context, answer.text.c_str());
  }
  const Unref<JSCValue> value{raw};
  if (!value.object) return;
  // Both names are defined by the bridge's scripts before any page script runs, as values that can be
  // neither written nor redefined.
  const Unref<JSCValue> global{jsc_context_get_global_object(context)};
  const Unref<JSCValue> internals{jsc_value_object_get_property(global.object, "__KESTA_INTERNALS__")};
  if (!internals.object || !jsc_value_is_object(internals.object)) return;
  const Unref<JSCValue> run{jsc_value_object_get_property(internals.object, "runCallback")};
  if (!run.object || !jsc_value_is_function(run.object)) return;
  const Unref<JSCValue> id{jsc_value_new_number(context, answer.callback)};
  const Unref<JSCValue> result{jsc_value_function_call(run.object, JSC_TYPE_VALUE, id.object, JSC_TYPE_VALUE,
                                                       value.object, G_TYPE_NONE)};
}

void run_answer(JSCContext* context, const std::string& script) {
  const lintavel::PageAnswer answer = lintavel::read_page_answer(script);
  if (answer.kind == lintavel::PageAnswer::Kind::script) {
    const Unref<JSCValue> result{
        jsc_context_evaluate(context, answer.text.data(), static_cast<gssize>(answer.text.size()))};
  } else {
    run_callback(context, answer);
  }
  // A throwing page callback must not leave its exception to the next run in this context.
  jsc_context_clear_exception(context);
}

// The posting document is not current: a document in the back/forward cache runs the answer when it
// is shown again; a document that is gone never is, and its answers go with its state.
void keep_answer(const DocumentKey& key, std::string script) {
  if (DocumentState* document = find_document(key)) document->kept.keep(std::move(script));
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  Unref<WebKitUserMessage> reply{nullptr};
  GVariant* parameters = finish_reply(source, result, G_VARIANT_TYPE_BYTESTRING, reply);
  if (!parameters) return;
  const auto frame = pending->frame.get();
  if (!frame.get()) return;
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
  std::string script(text ? text : "", text ? size : 0);
  const Unref<JSCContext> current{webkit_frame_get_js_context(frame.get())};
  if (current.object == pending->context) {
    run_answer(current.object, script);
  } else {
    keep_answer(pending->document, std::move(script));
  }
}

void post(JSCValue* argument, gpointer data) {
  auto* poster = static_cast<Poster*>(data);
  if (!argument || !(jsc_value_is_string(argument) || jsc_value_is_function(argument))) return;
  const auto frame = poster->frame.get();
  WebKitWebPage* page = webkit_web_extension_get_page(poster->extension->extension, poster->page_id);
  JSCContext* calling = jsc_context_get_current();
  if (!frame.get() || !page || !calling) return;
  // The poster's document must still be the frame's current one: a new document has a new context.
  const Unref<JSCContext> current{webkit_frame_get_js_context(frame.get())};
  if (current.object != calling) return;
  DocumentState* document = document_for(poster->extension, frame.get(), poster->page_id);
  if (!document) return;
  if (jsc_value_is_function(argument)) {
    take_resume(frame.get(), poster->extension->origin_world, argument);
    return;
  }

  const std::string origin = engine_origin(frame.get(), poster->extension->origin_world);
  const std::string token =
      lintavel::web_process::document_token(frame.get(), poster->extension->origin_world);
  const FreeChars text{jsc_value_to_string(argument)};
  if (!text.text) return;
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.text, strlen(text.text), 1);
  GVariant* parameters = g_variant_new("(ss@ay)", origin.c_str(), token.c_str(), bytes);
  WebKitUserMessage* message = webkit_user_message_new(poster->extension->message_name.c_str(), parameters);
  webkit_web_page_send_message_to_view(
      page, message, nullptr, &on_answer,
      new PendingAnswer(frame.get(), calling, {poster->extension, document->id}));
}

// The bridge's scripts run again in this window object: the next function handed over is theirs.
void forget_resume(Extension* extension, WebKitFrame* frame) {
  if (!current_document_id(frame, extension->origin_world)) return;
  const Unref<JSCContext> isolated{
      webkit_frame_get_js_context_for_script_world(frame, extension->origin_world)};
  const Unref<JSCValue> global{jsc_context_get_global_object(isolated.object)};
  jsc_value_object_delete_property(global.object, kDocumentResumeName);
}

void free_poster(gpointer data) {
  delete static_cast<Poster*>(data);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer data) {
  if (!webkit_frame_is_main_frame(frame)) return;
  auto* extension = static_cast<Extension*>(data);
  lintavel::web_process::name_document(page, frame);
  forget_resume(extension, frame);
  const Unref<JSCContext> context{webkit_frame_get_js_context_for_script_world(frame, world)};
  const Unref<JSCValue> function{
      jsc_value_new_function(context.object, extension->poster_name.c_str(), G_CALLBACK(post),
                             new Poster(extension, webkit_web_page_get_id(page), frame), &free_poster,
                             G_TYPE_NONE, 1, JSC_TYPE_VALUE)};
  const Unref<JSCValue> global{jsc_context_get_global_object(context.object)};
  // Configurable, so the host object can take it away from page code once it holds it.
  jsc_value_object_define_property_data(global.object, extension->poster_name.c_str(),
                                        JSC_VALUE_PROPERTY_CONFIGURABLE, function.object);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
  lintavel::web_process::watch_page_documents(page, static_cast<Extension*>(data)->origin_world);
}

}  // namespace

// The shell passes ("poster global name", "user message name").
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* web_extension, const GVariant* user_data) {
  auto* variant = const_cast<GVariant*>(user_data);
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE("(ss)"))) return;
  const char* poster_name = nullptr;
  const char* message_name = nullptr;
  g_variant_get(variant, "(&s&s)", &poster_name, &message_name);
  // Lives as long as the web process.
  auto* extension = new Extension{web_extension, webkit_script_world_new(), poster_name, message_name, {}, 1};
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), extension);
  g_signal_connect(web_extension, "page-created", G_CALLBACK(on_page_created), extension);
}
