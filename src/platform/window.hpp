// Windows as the core describes and reaches them: specs, handles, page loads and window events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/url/web_url.hpp"

namespace lintavel {

class ShellWindow;

// The page of a window: one of the shell's local pages (a path such as "index.html") or an address.
struct LocalPage {
  std::string path;
};
using WindowUrl = std::variant<LocalPage, WebUrl>;

enum class PageLoadStage { started, finished };

struct PageLoadInfo {
  WebUrl url;
  PageLoadStage stage = PageLoadStage::started;
};

using PageLoadHandler = std::function<void(const ShellWindow&, const PageLoadInfo&)>;

enum class WindowEventKind {
  created,
  close_requested,
  destroyed,
  focused,
  blurred,
  resized,
  moved,
  scale_changed,
  theme_changed,
  webview_created,
  // Files or text dragged from another program over the window's web view.
  drag_entered,
  drag_over,
  drag_dropped,
  drag_left,
};

// One event of a window. Only a close request can be prevented.
class WindowEvent {
 public:
  WindowEvent(WindowEventKind kind, std::string window_label)
      : kind_(kind), window_label_(std::move(window_label)), prevented_(std::make_shared<bool>(false)) {}

  [[nodiscard]] WindowEventKind kind() const { return kind_; }
  [[nodiscard]] const std::string& window_label() const { return window_label_; }

  // All in physical pixels. Resized: the new inner size; moved: where the inner area now is on the
  // screen; scale changed: the inner size. Drag events: the pointer over the web view.
  double width = 0, height = 0;
  int x = 0, y = 0;
  double scale_factor = 1.0;  // scale_changed
  bool dark_theme = false;    // theme_changed
  // drag_entered, drag_dropped: the dragged files' paths, and the dragged text when there is one, as
  // UTF-8 text.
  std::vector<std::string> paths;
  std::optional<std::string> text;

  void prevent_close() const {
    if (kind_ == WindowEventKind::close_requested) *prevented_ = true;
  }
  [[nodiscard]] bool close_prevented() const { return *prevented_; }

 private:
  WindowEventKind kind_;
  std::string window_label_;
  std::shared_ptr<bool> prevented_;
};

inline void prevent_window_close(const WindowEvent& event) {
  event.prevent_close();
}

using WindowEventHandler = std::function<void(const WindowEvent&)>;

// The options of a window; each has a setter below.
enum class WindowFlag {
  resizable,
  minimizable,
  maximizable,
  closable,
  decorations,
  always_on_top,
  always_on_bottom,
  skip_taskbar,
  centered,
  visible,
  maximized,
  transparent,
  accepts_input,
};

// An opaque colour, 8 bits a channel.
struct WindowColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const WindowColor&, const WindowColor&) = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct WindowOptions {
  std::string title;
  std::optional<LogicalSize> inner_size;
  std::optional<LogicalSize> min_inner_size;
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool centered = false;
  bool visible = true;
  bool maximized = false;
  bool transparent = false;
  // False: the web view takes no mouse, keyboard or drop and shows no context menu.
  bool accepts_input = true;
  // Shown by the window and its web view from their first frame until the page paints over it;
  // the platform's own colours when absent.
  std::optional<WindowColor> background_color;

  [[nodiscard]] bool flag(WindowFlag which) const;
  void set_flag(WindowFlag which, bool value);  // always on top and always at the bottom exclude each other
};

}  // namespace lintavel
