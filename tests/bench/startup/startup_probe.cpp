// The product's start-up with two time marks printed on stdout (milliseconds of CLOCK_MONOTONIC):
// "splash_loaded" when the splash page finished loading, "main_shown" when the hand-over showed the
// main window, "splash_closed" when the hand-over closed the splash; it exits with status 0 after two
// marks (or stays up when LINTAVEL_BENCH_STAY is set).
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "app/startup/startup.hpp"
#include "shell/windows/windows.hpp"

namespace {

double now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main() {
  using namespace lintavel;
  const std::string origin = "http://localhost:3000";
  auto builder = assemble_shell_builder();
  auto context =
      std::make_shared<const BuiltInContext>(build_built_in_context(embedded_asset_record(), origin));
  ShellIdentity identity{std::string(application_identifier(*context)), "Lintavel"};
  attach_built_in_context(builder, std::move(context));
  // Ends once the main window is shown and the splash page has either loaded or been closed.
  auto marks = std::make_shared<int>(0);
  auto mark = [marks](const ShellHandle& handle, const char* name) {
    std::printf("%s %.3f\n", name, now_ms());
    std::fflush(stdout);
    if (++*marks == 2 && !std::getenv("LINTAVEL_BENCH_STAY")) exit_app(handle, 0);
  };
  add_page_load_listener(builder, [origin, mark](const ShellWindow& window, const PageLoadInfo& info) {
    if (info.stage != PageLoadStage::finished) return;
    if (window.label() == splash_window_label) {
      mark(window.handle(), "splash_loaded");
    } else if (window.label() == main_window_label && info.url.href().starts_with(origin)) {
      mark(window.handle(), "main_shown");  // the window's own handler has shown it by now
    }
  });
  add_window_event_listener(builder, [mark](const ShellHandle& handle, const WindowEvent& event) {
    if (event.kind() == WindowEventKind::destroyed && event.window_label() == splash_window_label) {
      mark(handle, "splash_closed");
    }
  });
  auto error = run_shell(std::move(builder), std::move(identity));
  std::fprintf(stderr, "%s\n", error.text.c_str());
  return 101;
}
