// The event family: pages listen to named events; the shell delivers emitted events by script.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "base/result.hpp"
#include "shell/bridge/page_bridge.hpp"

namespace lintavel {

// Whom an event is for, or what a listener listens to.
struct EventTarget {
  enum class Kind { any, any_label, app, window, webview, webview_window };
  Kind kind = Kind::any;
  std::string label;  // for any_label, window, webview and webview_window

  [[nodiscard]] static EventTarget window_target(std::string label) {
    return {Kind::window, std::move(label)};
  }
};

[[nodiscard]] Result<EventTarget> read_event_target(const JsonValue& value);
[[nodiscard]] JsonValue event_target_json(const EventTarget& target);

// Letters and digits (Unicode alphabetic or numeric) and "-", "/", ":", "_"; the empty name passes.
[[nodiscard]] bool is_valid_event_name(std::string_view name);
inline constexpr std::string_view kEventNameRule =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The page scripts of events; `event` is the plain name, quoted here.
[[nodiscard]] std::string listen_script(std::string_view event, std::uint32_t listener_id,
                                        const EventTarget& target, std::uint32_t handler_id);
// Unregisters the page callback of listener `id_expression` of event `event_expression` (both script
// expressions), leaving the registry entry in place.
[[nodiscard]] std::string unlisten_script(std::string_view event_expression, std::string_view id_expression);
[[nodiscard]] std::string emit_event_script(std::string_view event, std::string_view payload_json,
                                            const std::vector<std::uint32_t>& listener_ids);

class EventFamily final : public CommandFamily {
 public:
  explicit EventFamily(WebViewAccess& web_views) : web_views_(web_views) {}

  [[nodiscard]] std::string_view name() const override { return "event"; }
  [[nodiscard]] std::optional<CommandReply> handle(std::string_view command,
                                                   const CommandCall& call) override;

  // Delivers to the listeners of `event` that `target` reaches (every listener when no target), each in
  // the document that listened.
  void emit(std::string_view event, const std::optional<EventTarget>& target, std::string_view payload_json);
  // Forgets the listeners of a web view that is gone.
  void forget_web_view(std::string_view webview_label);

 private:
  // A listener's callback lives in the document that listened, so its deliveries go to that document
  // alone: never to a later one of the web view, which could only hook them.
  struct Listener {
    std::string event;
    std::uint32_t id;
    EventTarget target;
    std::string document;
  };

  [[nodiscard]] CommandReply listen(const CommandCall& call);
  [[nodiscard]] CommandReply unlisten(const CommandCall& call);
  [[nodiscard]] CommandReply emit_command(const CommandCall& call, std::string_view command, bool targeted);

  WebViewAccess& web_views_;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;  // by web view label
};

}  // namespace lintavel
