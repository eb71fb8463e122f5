/*
 * Checks how the assembled shell starts. State objects and the built-in context exist before
 * set-up, and set-up then builds the splash, the main window and the tray in that order with fixed
 * options. Local pages are served from the embedded asset table. Set-up also loads the reminders
 * file from the test data folder into the scheduler's shared table; it fails before building any
 * window on a malformed file, and it stops on a duplicate window label. RemindersFile writes that
 * file for the length of one test and deletes it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/clock/clock.hpp"
#include "fixture.hpp"
#include "reminders/scheduler/reminder_scheduler.hpp"

namespace lintavel {
namespace {

using testing_support::assembled_shell;

TEST(Startup, AssemblesStateAndPluginsBeforeAnyWindow) {
  auto shell = assembled_shell();
  auto handle = shell->handle();
  // get_state finds these objects straight after assembly, before run_setup.
  EXPECT_NE(get_state<DesktopReminderScheduler>(handle), nullptr);
  EXPECT_NE(get_state<NotificationService>(handle), nullptr);
  auto context = get_state<const BuiltInContext>(handle);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->web_app_origin, "https://app.lintavel.ir");
  // No window or tray exists yet, because only set-up creates them.
  EXPECT_TRUE(shell->window_labels().empty());
  EXPECT_FALSE(shell->tray().has_value());
}

TEST(Startup, SetupCreatesSplashThenMainThenTray) {
  auto shell = assembled_shell();
  ASSERT_TRUE(shell->run_setup().ok());
  // The order is fixed: splash first, then main, then the tray.
  EXPECT_EQ(shell->operations(), (std::vector<std::string>{"build splash", "build main", "tray main-tray"}));
  EXPECT_EQ(shell->window_labels(), (std::vector<std::string>{"splash", "main"}));
}

TEST(Startup, WindowsHaveTheirOptions) {
  auto shell = assembled_shell();
  ASSERT_TRUE(shell->run_setup().ok());

  const auto& splash = shell->window("splash")->spec;
  EXPECT_TRUE(std::holds_alternative<LocalPage>(splash.url));
  EXPECT_EQ(std::get<LocalPage>(splash.url).path, "index.html");
  EXPECT_EQ(shell->window("splash")->current_url, "http://kesta.localhost/index.html");
  EXPECT_EQ(shell->window("splash")->window_origin, "http://kesta.localhost");
  // The splash title is compared exactly as written.
  EXPECT_EQ(splash.options.title, "لینتاول");
  EXPECT_EQ(splash.options.inner_size, (LogicalSize{420, 500}));
  EXPECT_EQ(splash.options.min_inner_size, (LogicalSize{320, 400}));
  EXPECT_FALSE(splash.options.resizable);
  EXPECT_FALSE(splash.options.minimizable);
  EXPECT_FALSE(splash.options.maximizable);
  EXPECT_TRUE(splash.options.closable);
  EXPECT_FALSE(splash.options.decorations);
  EXPECT_TRUE(splash.options.always_on_top);
  EXPECT_FALSE(splash.options.always_on_bottom);
  EXPECT_TRUE(splash.options.skip_taskbar);
  EXPECT_TRUE(splash.options.centered);
  EXPECT_TRUE(splash.options.visible);
  EXPECT_FALSE(splash.options.maximized);
  EXPECT_FALSE(splash.options.transparent);
  EXPECT_FALSE(splash.options.accepts_input);
  EXPECT_EQ(splash.options.background_color, (WindowColor{0x18, 0x18, 0x18}));
  // The splash has no page-load handler; main has one, checked below.
  EXPECT_FALSE(splash.page_load_handler);

  const auto& main = shell->window("main")->spec;
  ASSERT_TRUE(std::holds_alternative<WebUrl>(main.url));
  EXPECT_EQ(std::get<WebUrl>(main.url).href(), "https://app.lintavel.ir/");
  EXPECT_EQ(main.options.title, "Lintavel");
  EXPECT_EQ(main.options.inner_size, (LogicalSize{1024, 820}));
  EXPECT_FALSE(main.options.min_inner_size.has_value());
  EXPECT_TRUE(main.options.resizable);
  EXPECT_TRUE(main.options.minimizable);
  EXPECT_TRUE(main.options.maximizable);
  EXPECT_TRUE(main.options.decorations);
  EXPECT_FALSE(main.options.always_on_top);
  EXPECT_FALSE(main.options.skip_taskbar);
  EXPECT_FALSE(main.options.centered);
  // Main starts hidden and becomes visible only after a qualifying page load.
  EXPECT_FALSE(main.options.visible);
  EXPECT_TRUE(main.options.accepts_input);  // the engine's own menus and input stay
  EXPECT_FALSE(main.options.background_color.has_value());
  EXPECT_TRUE(main.page_load_handler);
  EXPECT_FALSE(shell->window("main")->visible);
}

TEST(Startup, TrayHasTwoItemsAroundASeparator) {
  auto shell = assembled_shell();
  ASSERT_TRUE(shell->run_setup().ok());
  const auto& tray = shell->tray();
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(tray->id, "main-tray");
  EXPECT_EQ(tray->tooltip, "Lintavel");
  EXPECT_TRUE(tray->menu_on_left_click);
  ASSERT_TRUE(tray->icon.has_value());
  EXPECT_EQ(tray->icon->width, 48u);
  EXPECT_EQ(tray->icon->height, 48u);
  // 9216 is 48 × 48 × 4, which is four bytes per pixel.
  EXPECT_EQ(tray->icon->pixels.size(), 9216u);
  ASSERT_TRUE(tray->menu.has_value());
  const auto& entries = tray->menu->entries;
  ASSERT_EQ(entries.size(), 3u);
  const auto& open = std::get<TrayMenuItem>(entries[0]);
  EXPECT_EQ(open.id, "tray-open");
  // The item texts are compared as exact escaped code points.
  EXPECT_EQ(open.text,
            "\u0628\u0627\u0632 \u06a9\u0631\u062f\u0646 \u0644\u06cc\u0646\u062a\u0627\u0648\u0644");
  EXPECT_TRUE(open.enabled);
  EXPECT_FALSE(open.accelerator.has_value());
  EXPECT_TRUE(std::holds_alternative<TrayMenuSeparator>(entries[1]));
  const auto& quit = std::get<TrayMenuItem>(entries[2]);
  EXPECT_EQ(quit.id, "tray-quit");
  EXPECT_EQ(quit.text, "\u062e\u0631\u0648\u062c \u06a9\u0627\u0645\u0644");
  EXPECT_TRUE(quit.enabled);
  EXPECT_FALSE(quit.accelerator.has_value());
}

TEST(Startup, LocalPagesComeFromTheAssetTable) {
  auto shell = assembled_shell();
  ASSERT_TRUE(shell->run_setup().ok());
  // The query part does not stop the path from being found in the asset table, and the splash is
  // the requesting window.
  auto page = shell->request_local_page("kesta://localhost/logo.png?x", "splash");
  EXPECT_EQ(page.status, 200);
  // In any PNG file, bytes 1 to 3 spell "PNG" after the leading signature byte.
  EXPECT_EQ(page.body.substr(1, 3), "PNG");
  // The CORS header carries the splash window's origin, checked in the test above.
  EXPECT_EQ(page.headers, (HttpHeaders{{"Access-Control-Allow-Origin", "http://kesta.localhost"},
                                       {"Content-Type", "image/png"}}));
}

TEST(Startup, ASecondWindowWithATakenLabelFailsSetup) {
  auto builder = assemble_shell_builder();
  attach_built_in_context(builder, testing_support::test_context("https://app.lintavel.ir"));
  // The hook builds a window labelled main before calling setup_application, so
  // setup_application's own main window fails the duplicate-label check, and run_setup returns
  // that error unchanged.
  set_setup_hook(builder, [](ShellApp& app) -> Status {
    if (auto status = build_window(new_window_spec(app, "main", LocalPage{"index.html"})); !status) {
      return std::move(status).take_error();
    }
    return setup_application(app);
  });
  HeadlessShell shell(std::move(builder), ShellIdentity{"ir.lintavel.desk", "Lintavel"},
                      testing_support::test_environment());
  auto status = shell.run_setup();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "a window with the label `main` already exists");
  // Set-up stopped before the tray was added.
  EXPECT_FALSE(shell.tray().has_value());
}

// A reminders file in the test's data folder for the length of one test.
class RemindersFile {
 public:
  // Creates the application folder first, because it may not yet exist in the temporary directory.
  explicit RemindersFile(std::string_view content) {
    std::filesystem::create_directories(testing_support::test_app_folder());
    std::ofstream(path_, std::ios::binary) << content;
  }
  // Only the file is removed; the folder stays for later tests in the same process.
  ~RemindersFile() { std::filesystem::remove(path_); }
  // Copying is deleted so that only one object ever removes the file.
  RemindersFile(const RemindersFile&) = delete;
  RemindersFile& operator=(const RemindersFile&) = delete;

 private:
  // A default member initialiser runs before the constructor body, so path_ is ready when the
  // constructor writes to it.
  std::filesystem::path path_ = testing_support::test_app_folder() / "desktop_reminders.json";
};

TEST(Startup, SetupLoadsTheRemindersFileIntoTheSharedTable) {
  // Due in a day: the reminder thread that set-up starts leaves it alone.
  const std::int64_t later = now_epoch_millis() + 86'400'000;
  RemindersFile file(R"([{"id":"a","title":"t","body":"b","triggerAt":)" + std::to_string(later) +
                     R"(,"repeatsDaily":false}])");
  auto shell = assembled_shell();
  ASSERT_TRUE(shell->run_setup().ok());
  auto scheduler = get_state<DesktopReminderScheduler>(shell->handle());
  // The table sits behind a lock that can refuse, so the test requires the lock to succeed before
  // reading.
  auto table = scheduler->table().lock();
  ASSERT_TRUE(table);
  ASSERT_NE((*table)->find("a"), nullptr);
  EXPECT_EQ((*table)->find("a")->trigger_at, later);
}

TEST(Startup, QuittingClosesTheRemindersFileToLaterSaves) {
  auto shell = assembled_shell();
  ASSERT_TRUE(shell->run_setup().ok());
  auto scheduler = get_state<DesktopReminderScheduler>(shell->handle());
  // After exit_app, write_if_newest reports success without calling the writer, so writes stays 0.
  exit_app(shell->handle(), 0);
  int writes = 0;
  auto status = scheduler->write_if_newest(*scheduler->snapshot(), [&] {
    ++writes;
    return ok_status();
  });
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(writes, 0);
}

TEST(Startup, ACorruptRemindersFileFailsSetupBeforeAnyWindow) {
  RemindersFile file(R"([{"id":"a"}])");
  auto shell = assembled_shell();
  auto status = shell->run_setup();
  ASSERT_FALSE(status.ok());
  // In [{"id":"a"}] the closing brace is the 11th character, which is where the missing title is
  // noticed.
  EXPECT_EQ(status.error(), "missing field `title` at line 1 column 11");
  // The file is read before any window is built, so a parse error leaves no window and no tray.
  EXPECT_TRUE(shell->window_labels().empty());
  EXPECT_FALSE(shell->tray().has_value());
}

}  // namespace
}  // namespace lintavel
