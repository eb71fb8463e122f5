/*
 * Implements the event commands: pages register listeners, remove them and emit events, and the
 * shell delivers each emitted event by running a script in the documents that listened. listen
 * validates the name, target and handler id, installs a registry entry in the page, and records
 * the listener per web view together with its document. emit filters those records by event name
 * and by the reaches rule, then groups the matching ids per document. The kKinds table serves both
 * the JSON reader and writer of EventTarget, and listener ids come from one atomic counter shared
 * by all instances.
 */
#include "shell/bridge/families/event_family.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>

#include "shell/bridge/callback_script.hpp"
#include "shell/bridge/families/family_args.hpp"

namespace lintavel {
namespace {

std::atomic<std::uint32_t> next_listener_id{0};

struct KindName {
  EventTarget::Kind kind;
  std::string_view name;
  bool labelled;
};

// One row per Kind; `labelled` decides whether a label is read from and written to JSON.
constexpr KindName kKinds[] = {
    {EventTarget::Kind::any, "Any", false},        {EventTarget::Kind::any_label, "AnyLabel", true},
    {EventTarget::Kind::app, "App", false},        {EventTarget::Kind::window, "Window", true},
    {EventTarget::Kind::webview, "Webview", true}, {EventTarget::Kind::webview_window, "WebviewWindow", true},
};

// Numeric means the Unicode general categories Nd, Nl and No, e.g. "7", "Ⅻ" or "½".
bool is_numeric_category(UChar32 c) {
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string quoted(std::string_view text) {
  std::string out;
  append_json_string(text, out);
  return out;
}

// Whether an event sent to `to` reaches a listener that listens to `listening`.
bool reaches(const EventTarget& to, const EventTarget& listening) {
  using Kind = EventTarget::Kind;
  // Rules in order: any matches everything; app matches only app; the rest need equal labels, then
  // any_label or webview_window on either side matches, else the kinds must agree. E.g. window
  // "main" to webview "main" fails, while webview_window "main" to webview "main" passes.
  if (to.kind == Kind::any || listening.kind == Kind::any) {
    return true;
  }
  if (to.kind == Kind::app || listening.kind == Kind::app) {
    return to.kind == listening.kind;
  }
  // Past the two checks above both kinds carry labels, so comparing labels is meaningful.
  if (to.label != listening.label) {
    return false;
  }
  if (to.kind == Kind::any_label || listening.kind == Kind::any_label) {
    return true;
  }
  if (to.kind == Kind::webview_window || listening.kind == Kind::webview_window) {
    return true;
  }
  return to.kind == listening.kind;
}

Result<std::string> read_event_name(const CommandCall& call, std::string_view command) {
  auto name = command_arg_string(command, "event", call);
  // A failure to read the argument is returned as it came; only a present but invalid name gets
  // the rule text.
  if (name && !is_valid_event_name(*name)) {
    return make_error(invalid_args_text("event", command, kEventNameRule));
  }
  return name;
}

Result<EventTarget> read_target_arg(const CommandCall& call, std::string_view command) {
  auto value = family_arg(call, command, "target");
  if (!value) {
    return std::move(value).take_error();
  }
  // Errors from the reader are wrapped with the argument and command names.
  auto target = read_event_target(**value);
  if (!target) {
    return make_error(invalid_args_text("target", command, target.error()));
  }
  return target;
}

}  // namespace

Result<EventTarget> read_event_target(const JsonValue& value) {
  if (!value.is_object()) {
    return make_error(invalid_type_message(value, "internally tagged enum EventTarget"));
  }
  const JsonValue* kind = value.find("kind");
  if (kind == nullptr) {
    return make_error(missing_field_message("kind"));
  }
  if (!kind->is_string()) {
    return make_error(invalid_type_message(*kind, kExpectString));
  }
  // The kind string must match a table name exactly, case included; members other than kind and
  // label are not looked at.
  for (const KindName& entry : kKinds) {
    if (entry.name != kind->as_string()) {
      continue;
    }
    EventTarget target{entry.kind, {}};
    // The label is required only for labelled kinds; for Any and App it is not read and stays
    // empty.
    if (entry.labelled) {
      const JsonValue* label = value.find("label");
      if (label == nullptr) {
        return make_error(missing_field_message("label"));
      }
      if (!label->is_string()) {
        return make_error(invalid_type_message(*label, kExpectString));
      }
      target.label = label->as_string();
    }
    return target;
  }
  return make_error("unknown variant `" + kind->as_string() +
                    "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
}

JsonValue event_target_json(const EventTarget& target) {
  JsonObject object;
  // Every Kind has a row, so the object always gets a kind.
  for (const KindName& entry : kKinds) {
    if (entry.kind == target.kind) {
      object.insert_or_assign("kind", JsonValue(entry.name));
      if (entry.labelled) {
        object.insert_or_assign("label", JsonValue(target.label));
      }
    }
  }
  return object;
}

bool is_valid_event_name(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  std::int32_t at = 0;
  while (at < length) {
    UChar32 c = 0;
    // U8_NEXT moves `at` past one code point and sets c negative for an ill-formed sequence, which
    // rejects the whole name.
    U8_NEXT(bytes, at, length, c);
    if (c < 0) {
      return false;
    }
    if (c == '-' || c == '/' || c == ':' || c == '_') {
      continue;
    }
    // E.g. "app:ready-2" passes, while "a b" fails at the space.
    if (!u_hasBinaryProperty(c, UCHAR_ALPHABETIC) && !is_numeric_category(c)) {
      return false;
    }
  }
  return true;
}

std::string listen_script(std::string_view event, std::uint32_t listener_id, const EventTarget& target,
                          std::uint32_t handler_id) {
  const std::string id = std::to_string(listener_id);
  // The registry and each per-event object are made with defineProperty defaults, so they cannot
  // be overwritten or redefined; only the listener entry is configurable, which lets it be deleted
  // later.
  return "(function () {\n"
         "  const registryName = '__internal_unstable_listeners_object_id__';\n"
         "  if (!(registryName in window)) {\n"
         "    Object.defineProperty(window, registryName, { value: Object.create(null) });\n"
         "  }\n"
         "  const registry = window[registryName];\n"
         "  const event = " +
         quoted(event) +
         ";\n"
         "  if (!(event in registry)) {\n"
         "    Object.defineProperty(registry, event, { value: Object.create(null) });\n"
         "  }\n"
         "  Object.defineProperty(registry[event], " +
         id + ", {\n    value: { target: " + to_compact_json(event_target_json(target)) +
         ", handlerId: " + std::to_string(handler_id) +
         " },\n"
         "    configurable: true,\n"
         "  });\n"
         "})();";
}

// Both arguments are pasted into the script unquoted, so callers pass script expressions, not
// plain names.
std::string unlisten_script(std::string_view event_expression, std::string_view id_expression) {
  return "const registry = window['__internal_unstable_listeners_object_id__'];\n"
         "  const listeners = registry && registry[" +
         std::string(event_expression) +
         "];\n"
         "  if (listeners) {\n"
         "    const listener = listeners[" +
         std::string(id_expression) +
         "];\n"
         "    if (listener) {\n"
         "      window.__KESTA_INTERNALS__.unregisterCallback(listener.handlerId);\n"
         "    }\n"
         "  }";
}

std::string emit_event_script(std::string_view event, std::string_view payload_json,
                              const std::vector<std::uint32_t>& listener_ids) {
  const std::string ids = number_array_json(listener_ids);
  // Nothing runs when the page has not defined the delivery function; otherwise it gets the event
  // with its payload and the listener ids to call, e.g. [3,7].
  return "(function () { const deliver = window['__internal_unstable_listeners_function_id__']; "
         "if (deliver) { deliver({ event: " +
         quoted(event) + ", payload: " + std::string(payload_json) + " }, " + ids + "); } })()";
}

// A null result means the command is not one of this family's.
std::optional<CommandReply> EventFamily::handle(std::string_view command, const CommandCall& call) {
  if (command == "listen") {
    return listen(call);
  }
  if (command == "unlisten") {
    return unlisten(call);
  }
  if (command == "emit") {
    return emit_command(call, command, false);
  }
  if (command == "emit_to") {
    return emit_command(call, command, true);
  }
  return std::nullopt;
}

CommandReply EventFamily::listen(const CommandCall& call) {
  // Arguments are checked in the order name, target, handler; the first failure is the one
  // reported.
  auto event = read_event_name(call, "listen");
  if (!event) {
    return CommandReply::failure(event.error());
  }
  auto target = read_target_arg(call, "listen");
  if (!target) {
    return CommandReply::failure(target.error());
  }
  auto handler = family_u32_arg(call, "listen", "handler");
  if (!handler) {
    return CommandReply::failure(handler.error());
  }
  // The id is drawn only after every argument is valid, so failed calls consume none.
  const std::uint32_t id = next_listener_id.fetch_add(1, std::memory_order_relaxed);
  // Into the listening document only: run in a later document, the script would hand that page the
  // listener's data and a registry entry through which the earlier document's events reach it.
  web_views_.evaluate_in_document(call.webview_label(), call.document(),
                                  listen_script(*event, id, *target, *handler));
  // The record keeps the listening document so that emit later targets that same document.
  listeners_[call.webview_label()].push_back(
      Listener{std::move(event).value(), id, std::move(target).value(), call.document()});
  // The page gets the id back as a JSON number.
  return CommandReply::success_json(std::to_string(id));
}

CommandReply EventFamily::unlisten(const CommandCall& call) {
  auto event = read_event_name(call, "unlisten");
  if (!event) {
    return CommandReply::failure(event.error());
  }
  auto id = family_u32_arg(call, "unlisten", "eventId");
  if (!id) {
    return CommandReply::failure(id.error());
  }
  if (auto found = listeners_.find(call.webview_label()); found != listeners_.end()) {
    // Only the calling web view's records are searched; an unknown event or id removes nothing and
    // still succeeds. No script runs in the page here.
    std::erase_if(found->second, [&](const Listener& l) { return l.event == *event && l.id == *id; });
  }
  return CommandReply::success_json("null");
}

CommandReply EventFamily::emit_command(const CommandCall& call, std::string_view command, bool targeted) {
  std::optional<EventTarget> target;
  // For emit_to the target is read before the event name, so a bad target is reported first.
  if (targeted) {
    auto read = read_target_arg(call, command);
    if (!read) {
      return CommandReply::failure(read.error());
    }
    target = std::move(read).value();
  }
  auto event = read_event_name(call, command);
  if (!event) {
    return CommandReply::failure(event.error());
  }
  auto payload = optional_family_arg(call, command, "payload");
  if (!payload) {
    return CommandReply::failure(payload.error());
  }
  // An absent or null payload is sent as null.
  emit(*event, target, *payload ? to_compact_json(**payload) : std::string("null"));
  return CommandReply::success_json("null");
}

void EventFamily::emit(std::string_view event, const std::optional<EventTarget>& target,
                       std::string_view payload_json) {
  // Each web view is handled on its own, so listeners of different web views never share a
  // delivery.
  for (const auto& [webview, listeners] : listeners_) {
    // One delivery per listening document, documents in the order of their first listener.
    std::vector<std::pair<std::string_view, std::vector<std::uint32_t>>> deliveries;
    // Without a target every listener of the event qualifies.
    for (const Listener& listener : listeners) {
      if (listener.event != event || (target && !reaches(*target, listener.target))) {
        continue;
      }
      // A linear search keeps documents in the order of their first match; the string_views point
      // into listeners_, which the loop does not change.
      auto found = std::ranges::find(deliveries, std::string_view(listener.document),
                                     &decltype(deliveries)::value_type::first);
      if (found == deliveries.end()) {
        found = deliveries.insert(deliveries.end(), {listener.document, {}});
      }
      found->second.push_back(listener.id);
    }
    for (const auto& [document, ids] : deliveries) {
      // E.g. listeners 1 and 4 in document A and 2 in document B give two scripts: A with [1,4], B
      // with [2].
      web_views_.evaluate_in_document(webview, document, emit_event_script(event, payload_json, ids));
    }
  }
}

void EventFamily::forget_web_view(std::string_view webview_label) {
  // The transparent comparator lets the lookup use the string_view directly; page registries are
  // left as they are.
  if (auto found = listeners_.find(webview_label); found != listeners_.end()) {
    listeners_.erase(found);
  }
}

}  // namespace lintavel
