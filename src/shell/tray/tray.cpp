/*
 * Builds the tray icon and its menu through the platform's tray calls, and routes the menu's
 * clicks. create_tray first builds the menu: an open item, a separator and a quit item. It then
 * attaches that menu, the tooltip, the icon and on_tray_menu_event to a tray spec and builds the
 * tray from it. The handler matches each clicked entry's id against the same ids the menu was
 * built with.
 */
#include "shell/tray/tray.hpp"

#include <string>
#include <vector>

#include "shell/windows/windows.hpp"

namespace lintavel {

namespace {

// The first entry the platform refuses ends the build with that entry's error, so no partial menu
// is ever returned.
Result<TrayMenu> build_tray_menu(const ShellApp& app) {
  std::vector<TrayMenuEntry> entries;
  auto open = new_tray_menu_item(app, std::string(tray_open_id), "باز کردن لینتاول", true, std::nullopt);
  if (!open) return std::move(open).take_error();
  entries.push_back(std::move(open).value());
  auto separator = new_tray_menu_separator(app);
  if (!separator) return std::move(separator).take_error();
  entries.push_back(std::move(separator).value());
  auto quit = new_tray_menu_item(app, std::string(tray_quit_id), "خروج کامل", true, std::nullopt);
  if (!quit) return std::move(quit).take_error();
  entries.push_back(std::move(quit).value());
  return new_tray_menu(app, std::move(entries));
}

}  // namespace

Status create_tray(const ShellApp& app, const RgbaImage& icon) {
  auto menu = build_tray_menu(app);
  if (!menu) return std::move(menu).take_error();
  auto spec = new_tray_spec(std::string(tray_id));
  set_tray_menu(spec, std::move(menu).value());
  set_tray_tooltip(spec, "Lintavel");
  set_tray_icon(spec, TrayPicture{icon.width, icon.height, {icon.rgba.begin(), icon.rgba.end()}});
  set_tray_menu_on_left_click(spec, true);
  set_tray_menu_handler(spec, &on_tray_menu_event);
  return build_tray(std::move(spec), app);
}

void on_tray_menu_event(const ShellHandle& handle, const TrayMenuEvent& event) {
  if (event.id == tray_open_id) {
    if (auto main = find_window(handle, main_window_label)) {
      (void)show_window(*main);
      (void)unminimize_window(*main);
      (void)focus_window(*main);
    }
  }
  if (event.id == tray_quit_id) exit_app(handle, 0);
}

}  // namespace lintavel
