// The scripts every document of a web view receives, in their order, rendered from the bridge's .js files.
#pragma once

#include <string>
#include <vector>

#include "platform/webview_hooks.hpp"
#include "shell/bridge/invoke_key.hpp"

namespace lintavel {

struct BridgeScriptSettings {
  // The platform's name; decides the page-side form of the local hosts: "http://NAME.localhost/" on
  // "windows", "NAME://localhost/" elsewhere (WebKitGTK reaches custom schemes so).
  std::string os_name = "linux";
  // The global through which the web-view layer lets window.ipc.postMessage reach the host.
  std::string message_handler = host_message_handler_name;
};

// Renders the per-process scripts once (the request sender holds the key) and the per-web-view ones
// on demand.
class PageBridgeScripts {
 public:
  PageBridgeScripts(const InvokeKey& key, BridgeScriptSettings settings);

  // Host object, base, request sender, metadata, core bundle, family scripts.
  [[nodiscard]] std::vector<std::string> scripts_for(const WebViewLabels& labels) const;

 private:
  BridgeScriptSettings settings_;
  std::string host_object_;
  std::string request_sender_;
  std::string family_scripts_;
};

}  // namespace lintavel
