#include "shell/bridge/install.hpp"

#include <cmath>
#include <memory>
#include <optional>

#include "base/json/json.hpp"
#include "config/context/built_in_context.hpp"
#include "shell/bridge/families/event_family.hpp"
#include "shell/bridge/families/notification_family.hpp"
#include "shell/bridge/host_message.hpp"
#include "shell/bridge/ipc_scheme.hpp"

namespace lintavel {
namespace {

// The shell's web views as the bridge reaches them, through the handle of the hook that is running.
// The handle is borrowed, never kept: the shell owns these hooks, so keeping its handle here would
// make a cycle that outlives the shell.
class ShellWebViews final : public WebViewAccess {
 public:
  [[nodiscard]] const ShellHandle* handle() const { return handle_; }

  [[nodiscard]] bool web_view_exists(std::string_view webview_label) const override {
    // Asked on every call: the existence alone, not the address that would have to be built.
    return handle_ != nullptr && webview_exists(*handle_, webview_label);
  }
  void evaluate_in_document(std::string_view webview_label, std::string_view document,
                            std::string script) override {
    if (handle_ != nullptr) {
      lintavel::evaluate_script_in_document(*handle_, webview_label, document, std::move(script));
    }
  }

 private:
  friend class HookScope;
  const ShellHandle* handle_ = nullptr;
};

struct InstalledBridge {
  InstalledBridge(InvokeKey key, PageBridgeOptions options)
      : scripts(key, std::move(options.scripts)),
        bridge(std::move(key), std::move(options.dispatcher), web_views) {
    auto event_family = std::make_unique<EventFamily>(web_views);
    events = event_family.get();
    bridge.add_family(std::make_unique<NotificationFamily>([this]() -> std::shared_ptr<NotificationService> {
      return web_views.handle() != nullptr ? get_state<NotificationService>(*web_views.handle()) : nullptr;
    }));
    bridge.add_family(std::move(event_family));
    bridge.add_family(std::make_unique<WindowFamily>(std::move(options.window_controls)));
  }

  ShellWebViews web_views;
  PageBridgeScripts scripts;
  PageBridge bridge;
  EventFamily* events = nullptr;
};

// Lends the running hook's handle to the bridge for the hook's duration.
class HookScope {
 public:
  HookScope(InstalledBridge& installed, const ShellHandle& handle)
      : installed_(installed), previous_(installed.web_views.handle_) {
    installed_.web_views.handle_ = &handle;
    installed_.bridge.set_app(std::make_shared<const ShellHandle>(handle));
    if (!installed_.bridge.has_access_authority()) {
      if (auto shared = get_state<SharedAccessAuthority>(handle)) {
        installed_.bridge.set_access_authority(std::move(shared));
      } else if (auto context = get_state<const BuiltInContext>(handle)) {
        // The context never changes after start, so one copy of its authority behind our lock serves.
        installed_.bridge.set_access_authority(
            std::make_shared<const SharedAccessAuthority>(context->authority));
      }
    }
  }
  ~HookScope() {
    installed_.web_views.handle_ = previous_;
    installed_.bridge.set_app(previous_ != nullptr ? std::make_shared<const ShellHandle>(*previous_)
                                                   : nullptr);
  }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;

 private:
  InstalledBridge& installed_;
  const ShellHandle* previous_;
};

JsonValue position_json(const WindowEvent& event) {
  JsonObject position;
  position.insert_or_assign("x", JsonValue(event.x));
  position.insert_or_assign("y", JsonValue(event.y));
  return JsonValue(std::move(position));
}

// Payload shapes, as pages of this kind expect them:
//   window-created, webview-created  {"label": text}
//   resize                           {"width": int, "height": int}
//   move                             {"x": int, "y": int}
//   scale-change                     {"scaleFactor": number, "size": {"width": int, "height": int}}
//   theme-changed                    "dark" or "light"
//   drag-enter, drag-drop            {"paths": [text...], "position": {"x": int, "y": int}}, with
//                                    "text": text added when the drag carries text
//   drag-over                        {"position": {"x": int, "y": int}}
//   close-requested, destroyed, focus, blur, drag-leave  null
// Sizes and positions are physical pixels; drag positions are relative to the web view.
std::string window_event_payload(const WindowEvent& event) {
  JsonObject payload;
  switch (event.kind()) {
    case WindowEventKind::created:
    case WindowEventKind::webview_created:
      payload.insert_or_assign("label", JsonValue(event.window_label()));
      break;
    case WindowEventKind::resized:
      payload.insert_or_assign("width", JsonValue(static_cast<std::int64_t>(std::lround(event.width))));
      payload.insert_or_assign("height", JsonValue(static_cast<std::int64_t>(std::lround(event.height))));
      break;
    case WindowEventKind::moved:
      payload.insert_or_assign("x", JsonValue(event.x));
      payload.insert_or_assign("y", JsonValue(event.y));
      break;
    case WindowEventKind::scale_changed: {
      payload.insert_or_assign("scaleFactor", JsonValue(event.scale_factor));
      JsonObject size;
      size.insert_or_assign("width", JsonValue(static_cast<std::int64_t>(std::lround(event.width))));
      size.insert_or_assign("height", JsonValue(static_cast<std::int64_t>(std::lround(event.height))));
      payload.insert_or_assign("size", JsonValue(std::move(size)));
      break;
    }
    case WindowEventKind::theme_changed:
      return event.dark_theme ? "\"dark\"" : "\"light\"";
    case WindowEventKind::drag_entered:
    case WindowEventKind::drag_dropped: {
      JsonArray paths;
      for (const auto& path : event.paths) paths.emplace_back(path);
      payload.insert_or_assign("paths", JsonValue(std::move(paths)));
      payload.insert_or_assign("position", position_json(event));
      if (event.text) payload.insert_or_assign("text", JsonValue(*event.text));
      break;
    }
    case WindowEventKind::drag_over:
      payload.insert_or_assign("position", position_json(event));
      break;
    default:
      return "null";
  }
  return to_compact_json(JsonValue(std::move(payload)));
}

// Events of the web view reach the listeners of its window as well as those of the web view itself.
EventTarget window_event_target(const WindowEvent& event) {
  switch (event.kind()) {
    case WindowEventKind::webview_created:
    case WindowEventKind::drag_entered:
    case WindowEventKind::drag_over:
    case WindowEventKind::drag_dropped:
    case WindowEventKind::drag_left:
      return {EventTarget::Kind::any_label, event.window_label()};
    default:
      return EventTarget::window_target(event.window_label());
  }
}

}  // namespace

std::optional<std::string_view> window_event_name(WindowEventKind kind) {
  switch (kind) {
    case WindowEventKind::created:
      return "kesta://window-created";
    case WindowEventKind::close_requested:
      return "kesta://close-requested";
    case WindowEventKind::destroyed:
      return "kesta://destroyed";
    case WindowEventKind::focused:
      return "kesta://focus";
    case WindowEventKind::blurred:
      return "kesta://blur";
    case WindowEventKind::resized:
      return "kesta://resize";
    case WindowEventKind::moved:
      return "kesta://move";
    case WindowEventKind::scale_changed:
      return "kesta://scale-change";
    case WindowEventKind::theme_changed:
      return "kesta://theme-changed";
    case WindowEventKind::webview_created:
      return "kesta://webview-created";
    case WindowEventKind::drag_entered:
      return "kesta://drag-enter";
    case WindowEventKind::drag_over:
      return "kesta://drag-over";
    case WindowEventKind::drag_dropped:
      return "kesta://drag-drop";
    case WindowEventKind::drag_left:
      return "kesta://drag-leave";
  }
  return std::nullopt;
}

Status install_page_bridge(ShellBuilder& builder, PageBridgeOptions options) {
  auto key = make_invoke_key();
  if (!key) {
    return std::move(key).take_error();
  }
  auto installed = std::make_shared<InstalledBridge>(std::move(key).value(), std::move(options));

  set_webview_scripts_provider(
      builder, [installed](const WebViewLabels& labels) { return installed->scripts.scripts_for(labels); });
  set_ipc_request_handler(builder,
                          [installed](const ShellHandle& handle, IpcRequest request, IpcResponder responder) {
                            const HookScope scope(*installed, handle);
                            handle_ipc_scheme(installed->bridge, std::move(request), std::move(responder));
                          });
  set_host_message_handler(builder, [installed](const ShellHandle& handle, const HostMessage& message) {
    const HookScope scope(*installed, handle);
    handle_host_message(installed->bridge, message);
  });
  add_window_event_listener(builder, [installed](const ShellHandle& handle, const WindowEvent& event) {
    const HookScope scope(*installed, handle);
    if (const auto name = window_event_name(event.kind())) {
      installed->events->emit(*name, window_event_target(event), window_event_payload(event));
    }
    if (event.kind() == WindowEventKind::destroyed) {
      installed->events->forget_web_view(event.window_label());
      installed->bridge.forget_web_view(event.window_label());
    }
  });
  add_page_load_listener(builder, [installed](const ShellWindow& window, const PageLoadInfo& info) {
    if (info.stage == PageLoadStage::started) {
      installed->bridge.document_started(window.label());
    }
  });
  return ok_status();
}

}  // namespace lintavel
