// Start-up of the desktop shell: the run order and the set-up step.
#pragma once

#include <memory>
#include <string_view>

#include "base/result.hpp"
#include "config/context/built_in_context.hpp"
#include "platform/shell.hpp"

namespace lintavel {

// Steps 1 to 5 of the run order: builder, reminder table, notification plugin, page bridge with
// the command dispatcher, set-up hook.
[[nodiscard]] ShellBuilder assemble_shell_builder();

// Hands the built-in configuration to the builder: kept as shared state for the life of the
// process, and the source of the local pages.
void attach_built_in_context(ShellBuilder& builder, std::shared_ptr<const BuiltInContext> context);

// The set-up step, once on the main thread at the event loop's first event.
[[nodiscard]] Status setup_application(ShellApp& app);

// The whole life of the process: never returns; exit status 0 after the tray's quit entry, 101
// after a fatal failure. `web_app_origin` is the executable's web application.
[[noreturn]] void run(std::string_view web_app_origin);

}  // namespace lintavel
