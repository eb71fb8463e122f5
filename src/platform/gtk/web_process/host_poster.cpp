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
// - a callback answer is not evaluated as script text: runCallback is called with the value that the
//   engine's own JSON reader built, so no function the page installed (JSON.parse, Uint8Array) is
//   handed it on the way (see platform/page_answer.hpp).
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/gtk/web_process/document_identity.hpp"
#include "platform/page_answer.hpp"

namespace {

struct Extension {
  WebKitWebExtension* extension = nullptr;
  WebKitScriptWorld* origin_world = nullptr;  // isolated: page code never runs in it
  std::string poster_name;
  std::string message_name;
};

// What a poster knows of the document it was made for: its page and its (top-level) frame.
struct Poster {
  Poster(Extension* owner, guint64 page, WebKitFrame* top_frame) : extension(owner), page_id(page) {
    g_weak_ref_init(&frame, top_frame);
  }
  ~Poster() { g_weak_ref_clear(&frame); }
  Poster(const Poster&) = delete;
  Poster& operator=(const Poster&) = delete;

  Extension* extension;
  guint64 page_id;
  GWeakRef frame;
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

// A posted message waiting for its answer.
struct PendingAnswer {
  PendingAnswer(WebKitFrame* top_frame, JSCContext* posting) : context(JSC_CONTEXT(g_object_ref(posting))) {
    g_weak_ref_init(&frame, top_frame);
  }
  ~PendingAnswer() {
    g_weak_ref_clear(&frame);
    g_object_unref(context);
  }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  GWeakRef frame;
  JSCContext* context;  // the posting document's, in the page's own script world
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

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  GError* error = nullptr;
  const Unref<WebKitUserMessage> reply{
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error)};
  g_clear_error(&error);
  if (!reply.object) return;
  GVariant* parameters = webkit_user_message_get_parameters(reply.object);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) return;
  const Unref<WebKitFrame> frame{static_cast<WebKitFrame*>(g_weak_ref_get(&pending->frame))};
  if (!frame.object) return;
  const Unref<JSCContext> current{webkit_frame_get_js_context(frame.object)};
  if (current.object != pending->context) return;
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
  run_answer(current.object, std::string(text ? text : "", text ? size : 0));
}

void post(JSCValue* argument, gpointer data) {
  auto* poster = static_cast<Poster*>(data);
  if (!argument || !jsc_value_is_string(argument)) return;
  const Unref<WebKitFrame> frame{static_cast<WebKitFrame*>(g_weak_ref_get(&poster->frame))};
  WebKitWebPage* page = webkit_web_extension_get_page(poster->extension->extension, poster->page_id);
  JSCContext* calling = jsc_context_get_current();
  if (!frame.object || !page || !calling) return;
  // The poster's document must still be the frame's current one: a new document has a new context.
  const Unref<JSCContext> current{webkit_frame_get_js_context(frame.object)};
  if (current.object != calling) return;

  const std::string origin = engine_origin(frame.object, poster->extension->origin_world);
  const std::string document =
      lintavel::web_process::document_token(frame.object, poster->extension->origin_world);
  const FreeChars text{jsc_value_to_string(argument)};
  if (!text.text) return;
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.text, strlen(text.text), 1);
  GVariant* parameters = g_variant_new("(ss@ay)", origin.c_str(), document.c_str(), bytes);
  WebKitUserMessage* message = webkit_user_message_new(poster->extension->message_name.c_str(), parameters);
  webkit_web_page_send_message_to_view(page, message, nullptr, &on_answer,
                                       new PendingAnswer(frame.object, calling));
}

void free_poster(gpointer data) {
  delete static_cast<Poster*>(data);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer data) {
  if (!webkit_frame_is_main_frame(frame)) return;
  auto* extension = static_cast<Extension*>(data);
  lintavel::web_process::name_document(page, frame);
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
  auto* extension = new Extension{web_extension, webkit_script_world_new(), poster_name, message_name};
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), extension);
  g_signal_connect(web_extension, "page-created", G_CALLBACK(on_page_created), extension);
}
