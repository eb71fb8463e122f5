// A headless shell with a private data folder, and page calls built from JSON text, for command tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/json/json.hpp"
#include "platform/headless/shell/headless_shell.hpp"
#include "shell/command/command_call.hpp"
#include "shell/dispatcher/dispatch_command.hpp"

namespace lintavel::testing_support {

inline constexpr const char* test_identifier = "ir.lintavel.desk";

class HeadlessCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    data_home_ =
        std::filesystem::temp_directory_path() /
        ("lintavel-cmd-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(data_home_);
    std::filesystem::create_directories(data_home_);
    ShellBuilder builder = new_shell_builder();
    add_notification_plugin(builder);
    prepare(builder);
    const std::string data_home = data_home_.string();
    shell_ = std::make_unique<HeadlessShell>(std::move(builder), ShellIdentity{test_identifier, "Lintavel"},
                                             [data_home](const char* name) -> std::optional<std::string> {
                                               if (std::string_view(name) == "XDG_DATA_HOME")
                                                 return data_home;
                                               return std::nullopt;
                                             });
  }
  void TearDown() override {
    shell_.reset();
    std::filesystem::remove_all(data_home_);
  }

  // Lets a test add shared state before the shell is made.
  virtual void prepare(ShellBuilder& /*builder*/) {}

  [[nodiscard]] std::filesystem::path app_folder() const { return data_home_ / test_identifier; }

  [[nodiscard]] CommandCall make_call(std::string name, std::optional<std::string> json_arguments) const {
    CommandCall::Parts parts;
    parts.name = std::move(name);
    if (json_arguments) {
      auto parsed = parse_json(*json_arguments);
      EXPECT_TRUE(parsed.ok()) << *json_arguments;
      parts.json_arguments =
          std::make_shared<const JsonValue>(parsed.ok() ? std::move(parsed).value() : JsonValue());
    } else {
      parts.byte_arguments = {1, 2, 3};
    }
    parts.window_label = "main";
    parts.webview_label = "main";
    parts.origin = CallOriginInfo{false, "https://app.lintavel.ir"};
    parts.app = std::make_shared<const ShellHandle>(shell_->handle());
    return CommandCall(std::move(parts));
  }

  // "ok <json>", "error <text>" or "unhandled": the page's view of one dispatched call.
  [[nodiscard]] std::string dispatch(std::string name, std::optional<std::string> json_arguments) const {
    const auto reply = dispatch_command(make_call(std::move(name), std::move(json_arguments)));
    if (!reply) return "unhandled";
    if (!reply->ok()) return "error " + reply->text();
    return "ok " + reply->text();
  }

  std::filesystem::path data_home_;
  std::unique_ptr<HeadlessShell> shell_;
};

}  // namespace lintavel::testing_support
