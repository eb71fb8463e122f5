// Wires the page bridge into the shell builder: scripts, call scheme, host messages, window events.
#pragma once

#include "base/result.hpp"
#include "platform/shell.hpp"
#include "shell/bridge/families/window_family.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/bridge/page_scripts.hpp"

namespace lintavel {

// The access policy is read from the shell's managed state at the first call: a SharedAccessAuthority
// when start-up registered one, else the authority of the managed BuiltInContext. While there is
// neither, every call is refused.
struct PageBridgeOptions {
  CommandDispatcher dispatcher;    // the application's commands (dispatch_command)
  BridgeScriptSettings scripts;    // the platform's page-side forms
  WindowControls window_controls;  // maximise and drag, where the platform offers them
};

// Makes the process's invoke key and installs the bridge's hooks on `builder`. Call once, right after
// new_shell_builder and before run_shell; fails only when the secure random source does.
[[nodiscard]] Status install_page_bridge(ShellBuilder& builder, PageBridgeOptions options);

// The window event names the shell emits to pages, e.g. "kesta://focus"; nothing for kinds it doesn't.
[[nodiscard]] std::optional<std::string_view> window_event_name(WindowEventKind kind);

}  // namespace lintavel
