/*
 * Tests the shared platform layer against the headless shell: where the app data folder resolves
 * and how creating it fails, per-type managed state, window flag rules and origins, and how the
 * headless shell holds work from other threads and close requests until run_pending applies them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/app_data.hpp"
#include "platform/headless/shell/headless_shell.hpp"
#include "platform/shell.hpp"

namespace lintavel {
namespace {

// The lambda owns the map, and a name absent from it yields nullopt, so the lookup can tell an
// unset variable from one set to an empty string.
EnvironmentLookup fake_environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AppDataFolder, FollowsXdgDataHomeThenHome) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string expected;  // empty: "unknown path"
  };
  // XDG_DATA_HOME is used only when non-empty and absolute, otherwise HOME plus ".local/share", so
  // "relative" falls back to the HOME path; with neither, the result is the error "unknown path".
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data/ir.lintavel.desk"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/ir.lintavel.desk"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/ir.lintavel.desk"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.local/share/ir.lintavel.desk"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    auto folder = resolve_app_data_folder("ir.lintavel.desk", fake_environment(c.environment));
    if (c.expected.empty()) {
      ASSERT_FALSE(folder.ok());
      EXPECT_EQ(folder.error(), "unknown path");
    } else {
      ASSERT_TRUE(folder.ok());
      EXPECT_EQ(folder->string(), c.expected);
    }
  }
}

TEST(AppDataFolder, IsCreatedOnDemandAndAFileInTheWayFails) {
  auto base = std::filesystem::path(testing::TempDir()) / "app-data-test";
  std::filesystem::remove_all(base);
  HeadlessShell shell(new_shell_builder(), ShellIdentity{"ir.lintavel.desk", "Lintavel"},
                      fake_environment({{"XDG_DATA_HOME", base.string()}}));
  // The folder does not exist yet; asking for it creates it.
  auto folder = app_data_folder(shell.handle());
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_TRUE(std::filesystem::is_directory(base / "ir.lintavel.desk"));

  // The base is recreated with a plain file at the folder's path, so creating the folder must fail
  // with an error that carries the OS error code.
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  { std::ofstream(base / "ir.lintavel.desk") << "x"; }
  auto blocked = app_data_folder(shell.handle());
  ASSERT_FALSE(blocked.ok());
  EXPECT_NE(blocked.error().find("(os error "), std::string::npos);
  std::filesystem::remove_all(base);
}

TEST(ManagedState, HoldsOneObjectPerType) {
  ManagedState state;
  EXPECT_EQ(state.get<int>(), nullptr);
  ASSERT_TRUE(state.manage(std::make_shared<int>(4)).ok());
  // A second object of a type already held is refused and the first is kept, as the later read of
  // 4 shows.
  EXPECT_FALSE(state.manage(std::make_shared<int>(5)).ok());
  ASSERT_TRUE(state.manage(std::make_shared<std::string>("x")).ok());
  EXPECT_EQ(*state.get<int>(), 4);
  EXPECT_EQ(*state.get<std::string>(), "x");
}

TEST(WindowOptions, OnTopAndAtTheBottomExcludeEachOther) {
  WindowOptions options;
  // Setting either flag clears the other, so the last one set wins.
  options.set_flag(WindowFlag::always_on_bottom, true);
  options.set_flag(WindowFlag::always_on_top, true);
  EXPECT_TRUE(options.always_on_top);
  EXPECT_FALSE(options.always_on_bottom);
  options.set_flag(WindowFlag::always_on_bottom, true);
  EXPECT_FALSE(options.always_on_top);
}

TEST(WindowOrigin, FollowsTheFirstAddress) {
  // The origin keeps scheme, host and port and drops path and query; a data address has the opaque
  // origin "null", and about:blank gets a host under localhost.
  EXPECT_EQ(window_origin_for("http://kesta.localhost/index.html"), "http://kesta.localhost");
  EXPECT_EQ(window_origin_for("https://app.lintavel.ir/x?y"), "https://app.lintavel.ir");
  EXPECT_EQ(window_origin_for("http://localhost:3000/"), "http://localhost:3000");
  EXPECT_EQ(window_origin_for("data:text/html,hi"), "null");
  EXPECT_EQ(window_origin_for("about:blank"), "http://about.localhost");
}

TEST(HeadlessShell, OperationsFromOtherThreadsArePostedNotApplied) {
  auto builder = new_shell_builder();
  HeadlessShell shell(std::move(builder), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
  auto app = shell.app();
  auto spec = new_window_spec(app, "main", LocalPage{"index.html"});
  // Built hidden, so a later show is visible as a change.
  set_window_flag(spec, WindowFlag::visible, false);
  ASSERT_TRUE(build_window(std::move(spec)).ok());

  // Each call here comes from a thread other than the shell's, so it is only queued: the window
  // stays hidden and no script runs until run_pending on the test thread applies them in order.
  std::thread([handle = shell.handle()] {
    auto window = find_window(handle, "main");
    ASSERT_TRUE(window.has_value());
    (void)show_window(*window);
    evaluate_script(handle, "main", "1+1");
    exit_app(handle, 0);
  }).join();
  EXPECT_FALSE(shell.window("main")->visible);
  shell.run_pending();
  EXPECT_TRUE(shell.window("main")->visible);
  EXPECT_EQ(shell.window("main")->evaluated_scripts, std::vector<std::string>{"1+1"});
  EXPECT_EQ(shell.exit_code(), 0);
}

TEST(HeadlessShell, CloseIsQueuedAndCanBePrevented) {
  HeadlessShell shell(new_shell_builder(), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
  auto window = build_window(new_window_spec(shell.app(), "main", LocalPage{"index.html"}));
  ASSERT_TRUE(window.ok());
  set_window_event_handler(*window, [](const WindowEvent& event) { prevent_window_close(event); });
  // Applies the queued build first, so the log ends at "build main" before the close is asked for.
  shell.run_pending();
  // close_window only queues; the handler runs, and prevents the close, at the next run_pending,
  // which leaves the window in place.
  ASSERT_TRUE(close_window(*window).ok());
  EXPECT_EQ(shell.operations().back(), "build main");
  shell.run_pending();
  EXPECT_EQ(shell.operations().back(), "close-prevented main");
  EXPECT_NE(shell.window("main"), nullptr);
}

TEST(HeadlessShell, NotificationPluginProvidesTheService) {
  // This builder gets the plugin later; the shell built from a fresh builder shows that without it
  // no NotificationService is in the state.
  auto builder = new_shell_builder();
  HeadlessShell without(new_shell_builder(), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
  EXPECT_EQ(get_state<NotificationService>(without.handle()), nullptr);

  add_notification_plugin(builder);
  HeadlessShell shell(std::move(builder), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
  auto service = get_state<NotificationService>(shell.handle());
  ASSERT_NE(service, nullptr);
  auto request = new_notification_request();
  request.title = "t";
  ASSERT_TRUE(service->post_notification(request).ok());
  // The headless shell records each posted request, so the test can read back its title.
  ASSERT_EQ(shell.notifications()->posted().size(), 1u);
  EXPECT_EQ(shell.notifications()->posted()[0].title, "t");
}

}  // namespace
}  // namespace lintavel
