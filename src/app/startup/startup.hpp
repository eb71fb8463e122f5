// Start-up of the desktop shell: the run order and the set-up step.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell.hpp"

namespace lintavel {

// What differs between the product and the development executable.
struct LaunchSettings {
  std::string web_app_origin;
};

// Steps 1 to 5 of the run order: builder, reminder table, notification plugin, page bridge with
// the command dispatcher, set-up hook.
[[nodiscard]] ShellBuilder assemble_shell_builder(const LaunchSettings& settings);

// The set-up step, once on the main thread at the event loop's first event.
[[nodiscard]] Status setup_application(ShellApp& app);

// The whole life of the process: never returns; exit status 0 after the tray's quit entry, 101
// after a fatal failure.
[[noreturn]] void run(const LaunchSettings& settings);

}  // namespace lintavel
