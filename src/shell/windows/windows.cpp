/*
 * Creates the splash and main windows and hands over from one to the other. The splash window is
 * built at once, fixed in size and taking no input, over the local page. The main window is built
 * hidden on the web application's address, with on_main_page_load as its load handler. That
 * handler shows and focuses the main window and closes the splash window.
 * install_main_close_behaviour is meant for the built main window, whose close requests then hide
 * it instead of closing it.
 */
#include "shell/windows/windows.hpp"

namespace lintavel {

Status create_splash_window(const ShellApp& app) {
  auto spec = new_window_spec(app, std::string(splash_window_label), LocalPage{"index.html"});
  set_window_title(spec, "لینتاول");
  set_window_inner_size(spec, 420, 500);
  set_window_min_inner_size(spec, 320, 400);
  set_window_flag(spec, WindowFlag::resizable, false);
  set_window_flag(spec, WindowFlag::minimizable, false);
  set_window_flag(spec, WindowFlag::maximizable, false);
  set_window_flag(spec, WindowFlag::decorations, false);
  set_window_flag(spec, WindowFlag::always_on_top, true);
  set_window_flag(spec, WindowFlag::skip_taskbar, true);
  set_window_flag(spec, WindowFlag::centered, true);
  // The page is a picture with no controls: nothing on it answers the mouse or the keyboard.
  set_window_flag(spec, WindowFlag::accepts_input, false);
  // Dark like the page from the first frame, not the toolkit's light grey until the page paints.
  set_window_background_color(spec, splash_background_color);
  // The built window is not kept here; later code reaches it again with find_window by its label,
  // as on_main_page_load does.
  auto window = build_window(std::move(spec));
  if (!window) return std::move(window).take_error();
  return ok_status();
}

Result<ShellWindow> create_main_window(const ShellApp& app, std::string_view web_app_origin) {
  // An origin that does not parse as a URL fails here, before any window spec is made.
  auto address = parse_web_url(web_app_origin);
  if (!address) return std::move(address).take_error();
  auto spec = new_window_spec(app, std::string(main_window_label), std::move(address).value());
  set_window_title(spec, "Lintavel");
  set_window_inner_size(spec, 1024, 820);
  set_window_flag(spec, WindowFlag::resizable, true);
  set_window_flag(spec, WindowFlag::visible, false);
  // The lambda keeps its own std::string copy of the origin, because the string_view argument need
  // not live as long as the window.
  set_page_load_handler(spec, [origin = std::string(web_app_origin)](const ShellWindow& window,
                                                                    const PageLoadInfo& info) {
    on_main_page_load(origin, window, info);
  });
  return build_window(std::move(spec));
}

void install_main_close_behaviour(const ShellWindow& main_window) {
  (void)set_window_event_handler(main_window,
                                 [main_window](const WindowEvent& event) { on_main_window_event(main_window, event); });
}

void on_main_page_load(const std::string& web_app_origin, const ShellWindow& window, const PageLoadInfo& info) {
  // Earlier load stages return here, so the window stays hidden until a load has finished.
  if (info.stage != PageLoadStage::finished) return;
  const std::string address = info.url.href();
  if (address.size() < web_app_origin.size() || address.compare(0, web_app_origin.size(), web_app_origin) != 0) {
    return;
  }
  (void)show_window(window);
  (void)focus_window(window);
  if (auto splash = find_window(window.handle(), splash_window_label)) (void)close_window(*splash);
}

void on_main_window_event(const ShellWindow& main_window, const WindowEvent& event) {
  if (event.kind() != WindowEventKind::close_requested) return;
  // Refusing the close keeps the window and its page alive; the user only sees it disappear.
  prevent_window_close(event);
  (void)hide_window(main_window);
}

}  // namespace lintavel
