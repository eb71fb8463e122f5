// A headless shell assembled and set up the way the product starts.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/startup/startup.hpp"
#include "platform/headless/shell/headless_shell.hpp"

namespace lintavel::testing_support {

inline std::shared_ptr<const BuiltInContext> test_context(std::string origin) {
  auto context = make_built_in_context(embedded_asset_record(), origin);
  return std::make_shared<const BuiltInContext>(std::move(context).value());
}

// XDG_DATA_HOME of the tests' shells, so set-up never reads the user's own reminders file. Set-up
// creates it, and the application's folder in it, on demand.
inline std::filesystem::path test_data_home() {
  return std::filesystem::temp_directory_path() / ("lintavel-app-test-" + std::to_string(::getpid()));
}

inline std::filesystem::path test_app_folder() {
  return test_data_home() / "ir.lintavel.desk";
}

inline EnvironmentLookup test_environment() {
  return [data_home = test_data_home().string()](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_DATA_HOME") return data_home;
    return std::nullopt;
  };
}

// The product's builder on the headless layer; set-up has not run yet.
inline std::unique_ptr<HeadlessShell> assembled_shell(const std::string& origin = "https://app.lintavel.ir") {
  auto builder = assemble_shell_builder();
  attach_built_in_context(builder, test_context(origin));
  return std::make_unique<HeadlessShell>(std::move(builder), ShellIdentity{"ir.lintavel.desk", "Lintavel"},
                                         test_environment());
}

inline WebUrl url(const std::string& text) {
  return parse_web_url(text).value();
}

}  // namespace lintavel::testing_support
