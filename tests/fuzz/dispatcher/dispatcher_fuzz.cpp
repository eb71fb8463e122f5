// Any command name with any arguments: the dispatcher answers once or leaves the call, and never
// crashes. Input: the name, a new line, then JSON arguments (raw bytes when they do not parse).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "platform/headless/shell/headless_shell.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"
#include "shell/dispatcher/command_table.hpp"
#include "shell/dispatcher/dispatch_command.hpp"

namespace {

// Builds the headless shell once per process, on the first call, and hands the same instance to
// every fuzz input; its data home is a temporary directory named with the process id, so
// concurrent fuzz processes keep their reminder data apart.
lintavel::HeadlessShell& shell() {
  static const std::string data_home =
      (std::filesystem::temp_directory_path() / ("lintavel-dispatch-fuzz-" + std::to_string(::getpid())))
          .string();
  static lintavel::HeadlessShell instance = [] {
    auto builder = lintavel::new_shell_builder();
    lintavel::add_notification_plugin(builder);
    lintavel::manage_state(builder, std::make_shared<lintavel::DesktopReminderScheduler>());
    return lintavel::HeadlessShell(std::move(builder),
                                   lintavel::ShellIdentity{"ir.lintavel.desk", "Lintavel"},
                                   [](const char* name) -> std::optional<std::string> {
                                     // Only XDG_DATA_HOME is answered; every other lookup yields
                                     // nothing, so the shell sees none of the real environment.
                                     if (std::string_view(name) == "XDG_DATA_HOME") return data_home;
                                     return std::nullopt;
                                   });
  }();
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  lintavel::CommandCall::Parts parts;
  // Without a newline, substr(0, npos) makes the whole input the name and the arguments empty.
  parts.name = std::string(input.substr(0, newline));
  const std::string_view arguments = newline == std::string_view::npos ? "" : input.substr(newline + 1);
  if (auto parsed = lintavel::parse_json(arguments)) {
    parts.json_arguments = std::make_shared<const lintavel::JsonValue>(std::move(parsed).value());
  } else {
    // Arguments that fail to parse are passed as raw bytes, so both argument forms reach the
    // dispatcher.
    parts.byte_arguments.assign(arguments.begin(), arguments.end());
  }
  parts.app = std::make_shared<const lintavel::ShellHandle>(shell().handle());
  // A reply must come for exactly the names the app command table selects: a reply for an unknown
  // name, or none for a known one, aborts, which the fuzzer records as a crash.
  const bool known = lintavel::select_app_command(parts.name).has_value();
  const auto reply = lintavel::dispatch_command(lintavel::CommandCall(std::move(parts)));
  if (reply.has_value() != known) std::abort();
  return 0;
}
