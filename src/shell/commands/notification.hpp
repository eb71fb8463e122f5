// Desktop notifications asked for by the web application or fired by due reminders.
#pragma once

#include <string>

#include "base/result.hpp"
#include "platform/shell.hpp"

namespace lintavel {

// A sound name the notification layer does not know, so every notification is silent.
inline constexpr const char* notification_sound_name = "Ping";

// Posts one notification and returns before it is shown; what happens on screen never reaches
// the caller. Safe from any thread.
[[nodiscard]] Status show_notification(const ShellHandle& handle, std::string title, std::string body);

// The page command: show_notification's result is the reply.
[[nodiscard]] Status show_desktop_notification(const ShellHandle& handle, std::string title,
                                               std::string body);

}  // namespace lintavel
