// The tray icon with its "open" and "quit" entries.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "config/context/built_in_context.hpp"
#include "platform/shell.hpp"

namespace lintavel {

inline constexpr std::string_view tray_id = "main-tray";
inline constexpr std::string_view tray_open_id = "tray-open";
inline constexpr std::string_view tray_quit_id = "tray-quit";

// Builds the menu, then the icon; the platform keeps both for the life of the process.
[[nodiscard]] Status create_tray(const ShellApp& app, const RgbaImage& icon);

// "tray-open" shows, restores and focuses the main window; "tray-quit" ends the process with status 0.
void on_tray_menu_event(const ShellHandle& handle, const TrayMenuEvent& event);

}  // namespace lintavel
