/*
 * Drives the main window's hand-over after set-up. A finished page load whose address starts with
 * the configured origin shows and focuses main and closes the splash. Other load stages, other
 * addresses and other window events leave everything alone. Each test starts from a freshly
 * assembled shell whose set-up has run, and it reads only the operations recorded after set-up's
 * own. Tray menu events are checked the same way, including exact matching of item IDs.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "shell/tray/tray.hpp"
#include "shell/windows/windows.hpp"

namespace lintavel {
namespace {

using testing_support::assembled_shell;
using testing_support::url;

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = assembled_shell();
    ASSERT_TRUE(shell->run_setup().ok());
  }

  // The operations since set-up.
  std::vector<std::string> since_setup() const {
    const auto& all = shell->operations();
    // Skips the three operations set-up records (building splash, building main and adding the
    // tray), so each test sees only what it caused.
    return {all.begin() + 3, all.end()};
  }

  void load(const std::string& address, PageLoadStage stage = PageLoadStage::finished) {
    shell->fire_page_load("main", PageLoadInfo{url(address), stage});
    // run_pending follows every event, so the work the event started has run before anything is
    // checked.
    shell->run_pending();
  }

  std::unique_ptr<HeadlessShell> shell;
};

TEST_F(HandOver, FinishedLoadUnderTheOriginShowsMainAndClosesSplash) {
  load("https://app.lintavel.ir/");
  EXPECT_EQ(since_setup(), (std::vector<std::string>{"show main", "focus main", "close splash"}));
  EXPECT_TRUE(shell->window("main")->visible);
  EXPECT_TRUE(shell->window("main")->focused);
  EXPECT_EQ(shell->window("splash"), nullptr);
}

// A started load never hands over. The check is a plain string prefix on the parsed address, so a
// longer host or another port after the origin still matches, while another scheme or host does
// not.
TEST_F(HandOver, OnlyFinishedLoadsWhoseAddressBeginsWithTheOriginCount) {
  struct Case {
    const char* address;
    PageLoadStage stage;
    bool hands_over;
  };
  const Case cases[] = {
      {"https://app.lintavel.ir/", PageLoadStage::started, false},
      {"https://app.lintavel.ir/tasks/7?view=list#top", PageLoadStage::finished, true},
      {"HTTPS://APP.Lintavel.IR:443/", PageLoadStage::finished, true},  // as the parser writes it
      {"https://app.lintavel.ir:8443/", PageLoadStage::finished, true},
      {"https://app.lintavel.ir.example.com/", PageLoadStage::finished, true},  // a plain prefix test
      {"http://app.lintavel.ir/", PageLoadStage::finished, false},
      {"https://lintavel.ir/", PageLoadStage::finished, false},
      {"https://ap.lintavel.ir/", PageLoadStage::finished, false},
      {"http://kesta.localhost/index.html", PageLoadStage::finished, false},
  };
  for (const auto& c : cases) {
    // Calling SetUp again replaces the shell, so each case starts with the splash open and main
    // hidden.
    SetUp();
    load(c.address, c.stage);
    EXPECT_EQ(shell->window("main")->visible, c.hands_over) << c.address;
    EXPECT_EQ(shell->window("splash") == nullptr, c.hands_over) << c.address;
  }
}

TEST_F(HandOver, AnOriginInAnotherFormNeverMatches) {
  auto main = find_window(shell->handle(), "main");
  ASSERT_TRUE(main.has_value());
  // The origin argument is compared as given, not normalised, so an upper-case host or an explicit
  // default port never prefixes the parsed address, and nothing is recorded.
  on_main_page_load("https://APP.lintavel.ir", *main,
                    PageLoadInfo{url("https://app.lintavel.ir/"), PageLoadStage::finished});
  on_main_page_load("https://app.lintavel.ir:443", *main,
                    PageLoadInfo{url("https://app.lintavel.ir/"), PageLoadStage::finished});
  shell->run_pending();
  EXPECT_TRUE(since_setup().empty());
}

TEST_F(HandOver, CloseRequestHidesTheMainWindowAndAReloadShowsItAgain) {
  load("https://app.lintavel.ir/");
  // Closing main is turned into a hide: the window survives, no exit code is set, and a later
  // qualifying load shows it again.
  shell->request_close("main");
  ASSERT_NE(shell->window("main"), nullptr);
  EXPECT_FALSE(shell->window("main")->visible);
  EXPECT_FALSE(shell->exit_code().has_value());

  load("https://app.lintavel.ir/reloaded");
  EXPECT_EQ(since_setup(),
            (std::vector<std::string>{"show main", "focus main", "close splash", "hide main",
                                      "close-prevented main", "show main", "focus main"}));
  EXPECT_TRUE(shell->window("main")->visible);
}

TEST_F(HandOver, SplashClosedEarlierOnlyShowsAndFocusesMain) {
  shell->request_close("splash");
  ASSERT_EQ(shell->window("splash"), nullptr);
  load("https://app.lintavel.ir/");
  // Here "close splash" comes from the close request, so the hand-over only shows and focuses
  // main.
  EXPECT_EQ(since_setup(), (std::vector<std::string>{"close splash", "show main", "focus main"}));
}

TEST_F(HandOver, OtherWindowEventsOfMainAreIgnored) {
  for (auto kind : {WindowEventKind::focused, WindowEventKind::blurred, WindowEventKind::resized,
                    WindowEventKind::moved}) {
    shell->fire_window_event(WindowEvent(kind, "main"));
  }
  EXPECT_TRUE(since_setup().empty());
}

TEST_F(HandOver, TrayOpenShowsRestoresAndFocusesMainAndLeavesSplash) {
  shell->minimize("main");
  // The tray's open item also unminimises main, and it leaves the splash untouched.
  on_tray_menu_event(shell->handle(), TrayMenuEvent{"tray-open"});
  EXPECT_EQ(since_setup(), (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
  EXPECT_FALSE(shell->window("main")->minimized);
  EXPECT_NE(shell->window("splash"), nullptr);
  EXPECT_FALSE(shell->exit_code().has_value());
}

TEST_F(HandOver, TrayQuitExitsWithZero) {
  shell->choose_tray_entry("tray-quit");
  EXPECT_EQ(shell->exit_code(), 0);
  EXPECT_EQ(since_setup(), std::vector<std::string>{"exit 0"});
}

TEST_F(HandOver, TrayIdsMatchExactly) {
  // A different case, trailing whitespace or a newline, a truncated ID, an empty ID and the tray's
  // own ID all match nothing.
  for (const char* id :
       {"TRAY-OPEN", "tray-open ", "tray-ope", "tray-quit\n", "Tray-quit", "", "main-tray"}) {
    shell->choose_tray_entry(id);
  }
  EXPECT_TRUE(since_setup().empty());
  EXPECT_FALSE(shell->exit_code().has_value());
}

TEST(TrayWithoutMain, OpenDoesNothing) {
  // A bare builder with no set-up has no main window, so the open item finds nothing and records
  // no operation.
  HeadlessShell shell(new_shell_builder(), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
  on_tray_menu_event(shell.handle(), TrayMenuEvent{"tray-open"});
  EXPECT_TRUE(shell.operations().empty());
}

}  // namespace
}  // namespace lintavel
