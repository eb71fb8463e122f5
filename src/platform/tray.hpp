// The tray icon and its menu as the core describes them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lintavel {

class ShellHandle;

// Straight (not premultiplied) RGBA, rows top to bottom, 4 bytes a pixel.
struct TrayPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<std::string> accelerator;
};

struct TrayMenuSeparator {};

using TrayMenuEntry = std::variant<TrayMenuItem, TrayMenuSeparator>;

struct TrayMenu {
  std::vector<TrayMenuEntry> entries;
};

// The chosen menu entry.
struct TrayMenuEvent {
  std::string id;
};

// Runs on the main thread once for each chosen entry.
using TrayMenuHandler = std::function<void(const ShellHandle&, const TrayMenuEvent&)>;

struct TraySpec {
  std::string id;
  std::optional<TrayMenu> menu;
  std::optional<std::string> tooltip;
  std::optional<TrayPicture> icon;
  bool menu_on_left_click = true;
  TrayMenuHandler menu_handler;
};

}  // namespace lintavel
