// Joints to modules that land separately: each is one call that start-up makes.
#pragma once

#include <memory>

#include "base/result.hpp"
#include "platform/shell.hpp"

namespace lintavel {

// The shared reminder table until the reminders module provides DesktopReminderScheduler.
struct DesktopReminderScheduler {};

[[nodiscard]] inline std::shared_ptr<DesktopReminderScheduler> new_reminder_table() {
  return std::make_shared<DesktopReminderScheduler>();
}

// Fills the table from the reminders file.
[[nodiscard]] inline Status load_reminders(const ShellHandle&) {
  return ok_status();
}

// Starts the reminder thread with a copy of the handle.
[[nodiscard]] inline Status start_reminder_thread(const ShellHandle&) {
  return ok_status();
}

// Wires the page bridge and the command dispatcher into the builder.
inline void install_page_bridge(ShellBuilder&) {}

}  // namespace lintavel
