/*
 * Renders the page scripts from the template sources in bridge_sources. The constructor fills the
 * pieces that are the same for every web view once: the host object with the message handler name,
 * the request sender with the invoke key and OS name, and the family scripts, each wrapped in its
 * own function and then joined. scripts_for adds the per-web-view metadata and core bundle and
 * returns six strings in a fixed order.
 */
#include "shell/bridge/page_scripts.hpp"

#include <array>
#include <string_view>

#include "base/json/json.hpp"
#include "shell/bridge/families/event_family.hpp"
#include "shell/bridge/script_render.hpp"

namespace lintavel {
namespace bridge_sources {
extern const std::string_view host_object_script;
extern const std::string_view base_script;
extern const std::string_view request_sender_script;
extern const std::string_view metadata_script;
extern const std::string_view pattern_script;
extern const std::string_view ipc_script;
extern const std::string_view core_script;
extern const std::string_view event_script;
extern const std::string_view notification_script;
extern const std::string_view path_script;
extern const std::string_view event_internals_script;
extern const std::string_view drag_region_script;
}  // namespace bridge_sources

namespace {

// Gives the JSON string form of `text` as append_json_string writes it, because template_value
// takes text already written as a JSON literal.
std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(text, out);
  return out;
}

// Runs each family script inside its own immediately called function, so its top-level
// declarations stay local and don't clash with the other scripts joined into the same string.
std::string wrap_family_script(const std::string& script) {
  return "(function () { " + script + " })();";
}

}  // namespace

PageBridgeScripts::PageBridgeScripts(const InvokeKey& key, BridgeScriptSettings settings)
    : settings_(std::move(settings)) {
  namespace src = bridge_sources;
  const std::array host_values{template_value("message_handler", json_string(settings_.message_handler))};
  host_object_ = render_bridge_script(src::host_object_script, host_values);

  // The invoke key is rendered into the request sender only here, once, and that one string is
  // reused by every call to scripts_for.
  const std::array sender_values{
      template_value("invoke_key", json_string(key.script_text())),
      template_value("os_name", json_string(settings_.os_name)),
      template_value("protocol_scheme", json_string("http")),
  };
  request_sender_ = render_bridge_script(src::request_sender_script, sender_values);

  // The notification family's desktop answers without asking: pages learn "denied" at load.
  const std::array notification_values{template_value("denied_without_asking", "true")};
  // Both values go through json_string, so the backslash separator reaches the script as an
  // escaped JSON string.
  const std::array path_values{template_value("sep", json_string("\\")),
                               template_value("delimiter", json_string(";"))};
  // A raw value, so the output of unlisten_script is inserted as script source rather than as a
  // quoted string.
  const std::array event_values{raw_value("unregister_listener", unlisten_script("event", "eventId"))};
  family_scripts_ = wrap_family_script(render_bridge_script(src::notification_script, notification_values)) +
                    wrap_family_script(render_bridge_script(src::path_script, path_values)) +
                    wrap_family_script(render_bridge_script(src::event_internals_script, event_values)) +
                    wrap_family_script(std::string(src::drag_region_script));
}

std::vector<std::string> PageBridgeScripts::scripts_for(const WebViewLabels& labels) const {
  namespace src = bridge_sources;
  // The labels differ per web view, so the metadata script is rendered on each call, not in the
  // constructor.
  const std::array metadata_values{template_value("window_label", json_string(labels.window)),
                                   template_value("webview_label", json_string(labels.webview))};
  const std::array core_values{
      template_value("pattern", R"({"pattern":"brownfield"})"),
      template_value("isolation_origin", json_string("")),
      template_value("os_name", json_string(settings_.os_name)),
      template_value("protocol_scheme", json_string("http")),
  };
  // Prototype freezing is switched off, so the bundle starts with the pattern step.
  std::string core_bundle = render_bridge_script(src::pattern_script, core_values);
  // The three templates share one value list; a value whose marker a template lacks is simply not
  // used there.
  core_bundle += render_bridge_script(src::ipc_script, core_values);
  core_bundle += render_bridge_script(src::core_script, core_values);
  // The event script has no markers to fill and is appended as it stands.
  core_bundle += src::event_script;

  // The order here is the order the header promises, and family_scripts_ comes last as one joined
  // string.
  return {host_object_,           std::string(src::base_script),
          request_sender_,        render_bridge_script(src::metadata_script, metadata_values),
          std::move(core_bundle), family_scripts_};
}

}  // namespace lintavel
