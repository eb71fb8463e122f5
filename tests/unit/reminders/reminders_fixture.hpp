// A headless shell with the reminder table managed and a private application data folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/headless/shell/headless_shell.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"

namespace lintavel::testing {

// Each test gets a fresh temporary root used as XDG_DATA_HOME, a new scheduler registered as
// managed state, and a headless shell built over both. The data files live under
// root/ir.lintavel.desk.
class RemindersFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in XXXXXX in place, so afterwards the string names the created directory.
    std::string pattern = (std::filesystem::temp_directory_path() / "lintavel-reminders-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ShellBuilder builder = new_shell_builder();
    scheduler_ = std::make_shared<DesktopReminderScheduler>();
    // The scheduler is registered before the shell is built, so the commands and load_reminders
    // reach this same object.
    manage_state(builder, scheduler_);
    const std::string data_home = root_.string();
    shell_ = std::make_unique<HeadlessShell>(
        std::move(builder), ShellIdentity{.identifier = "ir.lintavel.desk", .product_name = "Lintavel"},
        [data_home](const char* name) -> std::optional<std::string> {
          // Only XDG_DATA_HOME is answered; every other variable reads as unset.
          if (std::string_view(name) == "XDG_DATA_HOME") return data_home;
          return std::nullopt;
        });
  }
  void TearDown() override {
    // The shell is destroyed before its data folder is removed.
    shell_.reset();
    std::error_code ignored;
    // A failed removal is ignored so teardown never fails a test.
    std::filesystem::remove_all(root_, ignored);
  }

  [[nodiscard]] ShellHandle handle() const { return shell_->handle(); }
  [[nodiscard]] std::filesystem::path data_folder() const { return root_ / "ir.lintavel.desk"; }
  [[nodiscard]] std::filesystem::path data_file(std::string_view name) const { return data_folder() / name; }

  void write_data_file(std::string_view name, std::string_view bytes) const {
    std::filesystem::create_directories(data_folder());
    std::ofstream(data_file(name), std::ios::binary) << bytes;
  }
  [[nodiscard]] std::optional<std::string> read_data_file(std::string_view name) const {
    std::ifstream in(data_file(name), std::ios::binary);
    // A missing or unopenable file reads as nullopt, which tests use to mean nothing was written.
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::filesystem::path root_;
  std::shared_ptr<DesktopReminderScheduler> scheduler_;
  std::unique_ptr<HeadlessShell> shell_;
};

// Poisons the table for good: a holder ends abnormally while holding its lock.
inline void poison(DesktopReminderScheduler& scheduler) {
  // The exception leaves the scope while the lock guard is held; the tests then see the table as
  // poisoned and every later lock as refused.
  try {
    auto table = scheduler.table().lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
}

}  // namespace lintavel::testing
