// Cost of choosing a command by name and of one whole call through the dispatcher.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "platform/headless/shell/headless_shell.hpp"
#include "shell/dispatcher/command_table.hpp"
#include "shell/dispatcher/dispatch_command.hpp"

namespace lintavel {
namespace {

// The list mixes command names that other benchmarks here dispatch, a name in plugin form, one
// that differs from get_desktop_app_info only in its last letter, and a long unknown name, so
// lookups are timed on hits and misses alike.
const std::vector<std::string>& names() {
  static const std::vector<std::string> all = {"get_desktop_app_info",
                                               "set_secure_auth_token",
                                               "get_secure_auth_token",
                                               "open_desktop_update_url",
                                               "show_desktop_notification",
                                               "schedule_desktop_task_reminder",
                                               "remove_desktop_task_reminder_config",
                                               "plugin:event|listen",
                                               "get_desktop_app_infx",
                                               "unknown_command_name_of_length_30"};
  return all;
}

void BM_SelectAppCommand(benchmark::State& state) {
  const auto& all = names();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(select_app_command(all[i]));
    // Cycles through the names and wraps at the end: with ten names, iteration 10 looks up
    // names()[0] again.
    i = (i + 1) % all.size();
  }
}
BENCHMARK(BM_SelectAppCommand);

void BM_DispatchAppInfo(benchmark::State& state) {
  // The headless shell supplies the app handle that the call carries; the call is built once and
  // dispatched in every iteration.
  HeadlessShell shell(new_shell_builder(), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
  CommandCall::Parts parts;
  parts.name = "get_desktop_app_info";
  // The arguments are an empty JSON object, so the app-info command gets no arguments.
  parts.json_arguments = std::make_shared<const JsonValue>(JsonObject());
  parts.app = std::make_shared<const ShellHandle>(shell.handle());
  const CommandCall call(std::move(parts));
  for (auto _ : state) benchmark::DoNotOptimize(dispatch_command(call));
}
BENCHMARK(BM_DispatchAppInfo);

void BM_DispatchArgumentFailure(benchmark::State& state) {
  HeadlessShell shell(new_shell_builder(), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
  CommandCall::Parts parts;
  parts.name = "open_desktop_update_url";
  // "url" holds a number, which is meant to make argument checking fail; the .value() call relies
  // on the literal parsing.
  parts.json_arguments = std::make_shared<const JsonValue>(parse_json(R"({"url":5})").value());
  parts.app = std::make_shared<const ShellHandle>(shell.handle());
  const CommandCall call(std::move(parts));
  for (auto _ : state) benchmark::DoNotOptimize(dispatch_command(call));
}
BENCHMARK(BM_DispatchArgumentFailure);

}  // namespace
}  // namespace lintavel

BENCHMARK_MAIN();
