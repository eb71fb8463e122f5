// The splash and main windows, and the hand-over from splash to main once the web application loaded.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell.hpp"

namespace lintavel {

inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view splash_window_label = "splash";
// The splash page's background (the middle stop of its gradient).
inline constexpr WindowColor splash_background_color{0x18, 0x18, 0x18};

// The frameless, centred, always-on-top splash window showing the local page "index.html".
[[nodiscard]] Status create_splash_window(const ShellApp& app);

// The hidden main window on `web_app_origin`, with the hand-over as its page-load handler.
[[nodiscard]] Result<ShellWindow> create_main_window(const ShellApp& app, std::string_view web_app_origin);

// Makes close requests of the main window hide it instead.
void install_main_close_behaviour(const ShellWindow& main_window);

// A finished load under `web_app_origin` (a plain byte-prefix test of the address text) shows and
// focuses the main window and closes the splash window.
void on_main_page_load(const std::string& web_app_origin, const ShellWindow& window, const PageLoadInfo& info);

// A close request of the main window is refused and the window hidden.
void on_main_window_event(const ShellWindow& main_window, const WindowEvent& event);

}  // namespace lintavel
