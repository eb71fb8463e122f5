/*
 * Builds a headless shell the way an application would: the notification plugin is added, the test
 * policy is managed, and the page bridge is installed with a dispatcher that answers only
 * get_desktop_app_info. A setup hook then opens window "main" on the development origin.
 * InstalledShell does this setup in its constructor and closes the window in its destructor. Each
 * test makes one and sends calls through call(), which stamps the key read from the window's
 * injected script unless another is given. Tests then fire window events and inspect the scripts
 * the window evaluated, or the ones aimed at other documents.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bridge_fixture.hpp"
#include "platform/headless/shell/headless_shell.hpp"
#include "shell/bridge/install.hpp"

namespace lintavel::testing {
namespace {

// A headless shell with the bridge installed, the built-in policy managed and one window "main" on the
// development origin.
struct InstalledShell {
  // Built only after the builder is fully configured, so everything added to the builder above is
  // in place before setup runs.
  std::unique_ptr<HeadlessShell> shell;
  std::vector<std::string> scripts;

  InstalledShell() {
    ShellBuilder builder = new_shell_builder();
    add_notification_plugin(builder);
    // The policy is registered on the builder's state before the bridge is installed. The const
    // cast only adapts the shared authority returned by test_authority to the pointer type that
    // manage takes.
    EXPECT_TRUE(builder.state->manage(std::const_pointer_cast<SharedAccessAuthority>(test_authority())));
    PageBridgeOptions options;
    // For any other name the dispatcher returns nullopt, leaving the call unhandled here.
    // Answering "true" only when the identifier matches lets a test see that the ShellIdentity
    // given to HeadlessShell reaches the handler.
    options.dispatcher = [](const CommandCall& call) -> std::optional<CommandReply> {
      if (call.name() != "get_desktop_app_info") return std::nullopt;
      // Handlers reach the running application through the call.
      return CommandReply::success_json(call.app().identity().identifier == "ir.lintavel.desk" ? "true"
                                                                                               : "false");
    };
    EXPECT_TRUE(install_page_bridge(builder, std::move(options)));
    // The hook runs during run_setup. A failure to build the window is returned as its status, so
    // the EXPECT_TRUE on run_setup below reports it.
    set_setup_hook(builder, [](ShellApp& app) -> Status {
      auto window =
          build_window(new_window_spec(app, "main", parse_web_url("http://localhost:3000/").value()));
      if (!window) return std::move(window).take_error();
      return ok_status();
    });
    // The identifier here must equal the one the dispatcher compares against, or
    // get_desktop_app_info answers "false".
    shell =
        std::make_unique<HeadlessShell>(std::move(builder), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
    EXPECT_TRUE(shell->run_setup());
    // Drains work queued by setup so that window "main" and its injected scripts exist before any
    // test reads them.
    shell->run_pending();
  }

  // Closing the window lets go of the handle its spec holds, so the shell can end.
  ~InstalledShell() {
    shell->request_close("main");
    shell->run_pending();
  }
  InstalledShell(const InstalledShell&) = delete;
  InstalledShell& operator=(const InstalledShell&) = delete;

  // The key as the page holds it, read from the request-sender script the window received.
  std::string key() {
    // at(2) throws if the window received fewer than three scripts. The key is the text between
    // the quote that ends the marker and the next quote.
    const std::string& sender = shell->window("main")->document_scripts.at(2);
    const std::string marker = "const invokeKey = \"";
    const auto at = sender.find(marker) + marker.size();
    return sender.substr(at, sender.find('"', at) - at);
  }

  std::optional<SchemeResponse> call(std::string path, std::string body,
                                     std::optional<std::string> key_text = {}) {
    // The key header is always set, either to the given text or to the page's real key. Taking the
    // document from the window makes the bridge treat the call as coming from whatever document
    // the window currently shows.
    IpcRequest request = BridgeFixture::post(std::move(path), std::move(body));
    set_header(request, "Kesta-Invoke-Key", key_text ? *key_text : key());
    request.document = shell->window("main")->document;
    std::optional<SchemeResponse> answer;
    // The callback writes into answer by reference, and run_pending makes it run before call
    // returns. A request the bridge drops never calls back, so answer stays empty.
    shell->send_ipc_request(request, [&](SchemeResponse response) { answer = std::move(response); });
    shell->run_pending();
    return answer;
  }
};

TEST(InstalledBridge, ScriptsKeyPolicyAndDispatcherAreWired) {
  InstalledShell installed;
  const auto& scripts = installed.shell->window("main")->document_scripts;
  // The window must hold exactly six injected scripts, and the key read from them must be 20
  // characters long.
  ASSERT_EQ(scripts.size(), 6u);
  EXPECT_EQ(installed.key().size(), 20u);

  auto answer = installed.call("get_desktop_app_info", "{}");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "true");
  // The dispatcher never sees this name: the policy refuses it first, and the refusal comes back
  // as a JSON string in the body.
  EXPECT_EQ(installed.call("get_secure_auth_token", "{}")->body,
            R"("Command get_secure_auth_token not allowed by ACL")");

  ::testing::internal::CaptureStderr();
  // A key of the right length but wrong content gets no answer at all. Stderr is captured so the
  // bridge's diagnostic line stays out of the test output.
  EXPECT_FALSE(installed.call("get_desktop_app_info", "{}", std::string(20, 'x')));
  (void)::testing::internal::GetCapturedStderr();
}

TEST(InstalledBridge, WindowEventsReachListeningPages) {
  InstalledShell installed;
  // The listen call answers with the listener's id, and delivery scripts name that id in their
  // array.
  auto listen =
      installed.call("plugin%3Aevent%7Clisten",
                     R"({"event":"kesta://focus","target":{"kind":"Window","label":"main"},"handler":5})");
  ASSERT_TRUE(listen);
  const std::string id = listen->body;
  installed.call("plugin%3Aevent%7Clisten",
                 R"({"event":"kesta://resize","target":{"kind":"Any"},"handler":6})");
  auto& evaluated = installed.shell->window("main")->evaluated_scripts;
  // Cleared so that only scripts produced by the events below are counted.
  evaluated.clear();

  installed.shell->fire_window_event(WindowEvent(WindowEventKind::focused, "main"));
  WindowEvent resized(WindowEventKind::resized, "main");
  resized.width = 800.4;
  resized.height = 600;
  installed.shell->fire_window_event(resized);
  // Nothing listens for blur, so only the focus and resize deliveries are expected, which makes
  // two scripts.
  installed.shell->fire_window_event(WindowEvent(WindowEventKind::blurred, "main"));
  installed.shell->run_pending();
  ASSERT_EQ(evaluated.size(), 2u);
  EXPECT_NE(evaluated[0].find(R"(deliver({ event: "kesta://focus", payload: null }, [)" + id + "]"),
            std::string::npos);
  // The 800.4 width arrives as the integer 800, and the payload keys come out in sorted order,
  // height before width.
  EXPECT_NE(evaluated[1].find(R"(event: "kesta://resize", payload: {"height":600,"width":800})"),
            std::string::npos);

  // The page's notifications go to the shell's notification service.
  EXPECT_EQ(installed.call("plugin%3Anotification%7Cnotify", R"({"options":{"title":"t","body":"b"}})")->body,
            "null");
  // The notification reached the service set up by add_notification_plugin in the constructor.
  ASSERT_EQ(installed.shell->notifications()->posted().size(), 1u);
  EXPECT_EQ(installed.shell->notifications()->posted()[0].title, "t");
}

// Once a new document replaces the one that listened, that listener's events run nowhere; the new
// document's own listeners get theirs.
TEST(InstalledBridge, WindowEventsStayInTheListeningDocument) {
  // Switching the window's document between the two listen calls gives each listener a different
  // owning document.
  InstalledShell installed;
  auto* window = installed.shell->window("main");
  const auto listen = [&] {
    return installed
        .call("plugin%3Aevent%7Clisten", R"({"event":"kesta://focus","target":{"kind":"Any"},"handler":5})")
        ->body;
  };
  const std::string earlier = listen();
  // Simulates navigation: calls after this carry the new document, as call() reads it from the
  // window.
  window->document = "document-2";
  const std::string later = listen();
  window->evaluated_scripts.clear();
  installed.shell->fire_window_event(WindowEvent(WindowEventKind::focused, "main"));
  installed.shell->run_pending();
  ASSERT_EQ(window->evaluated_scripts.size(), 1u);
  // Only the later listener's delivery runs in the current document.
  EXPECT_NE(window->evaluated_scripts[0].find("}, [" + later + "]"), std::string::npos);
  // The headless window records the delivery for the earlier listener as aimed at another document
  // instead of evaluating it.
  ASSERT_EQ(window->scripts_for_other_documents.size(), 1u);
  EXPECT_NE(window->scripts_for_other_documents[0].find("}, [" + earlier + "]"), std::string::npos);
}

// Every window event the shell raises reaches a page under its name with its payload; events of the web
// view also reach listeners of the web view itself.
TEST(InstalledBridge, WindowEventNamesAndPayloads) {
  InstalledShell installed;
  auto& evaluated = installed.shell->window("main")->evaluated_scripts;
  // Every listener uses handler 1; the tests match on event name and payload, not on the id.
  const auto listen = [&](std::string_view event, std::string_view target) {
    ASSERT_TRUE(installed.call(
        "plugin%3Aevent%7Clisten",
        R"({"event":")" + std::string(event) + R"(","target":)" + std::string(target) + R"(,"handler":1})"));
  };
  // Matches only the opening of the deliver call, so the listener-id array that follows does not
  // matter.
  const auto delivered = [&](std::string_view event, std::string_view payload) {
    const std::string expected =
        "deliver({ event: \"" + std::string(event) + "\", payload: " + std::string(payload) + " }";
    return std::any_of(evaluated.begin(), evaluated.end(),
                       [&](const std::string& script) { return script.find(expected) != std::string::npos; });
  };

  WindowEvent scale(WindowEventKind::scale_changed, "main");
  scale.scale_factor = 2;
  scale.width = 2048;
  scale.height = 1640;
  WindowEvent theme(WindowEventKind::theme_changed, "main");
  theme.dark_theme = true;
  WindowEvent enter(WindowEventKind::drag_entered, "main");
  // The quote and the non-ASCII character check that paths are JSON-escaped, with the quote
  // escaped and the ü written as UTF-8.
  enter.paths = {"/tmp/a \"b\".txt", "/tmp/\u00fc.txt"};
  enter.text = "file:///tmp/a";
  enter.x = 10;
  enter.y = 20;
  WindowEvent over(WindowEventKind::drag_over, "main");
  over.x = 11;
  over.y = 21;
  WindowEvent drop(WindowEventKind::drag_dropped, "main");
  drop.x = 12;
  drop.y = 22;
  struct Case {
    WindowEvent event;
    std::string_view name;
    std::string_view payload;
  };
  const Case cases[] = {
      {scale, "kesta://scale-change", R"({"scaleFactor":2.0,"size":{"height":1640,"width":2048}})"},
      {theme, "kesta://theme-changed", R"("dark")"},
      {enter, "kesta://drag-enter",
       R"({"paths":["/tmp/a \"b\".txt","/tmp/)"
       "\u00fc"
       R"(.txt"],"position":{"x":10,"y":20},"text":"file:///tmp/a"})"},
      {over, "kesta://drag-over", R"({"position":{"x":11,"y":21}})"},
      {drop, "kesta://drag-drop", R"({"paths":[],"position":{"x":12,"y":22}})"},
      {WindowEvent(WindowEventKind::drag_left, "main"), "kesta://drag-leave", "null"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    // Drag events belong to the web view, so their listeners target Webview; the rest target the
    // window.
    const bool of_web_view = item.name.find("drag") != std::string_view::npos;
    listen(item.name,
           of_web_view ? R"({"kind":"Webview","label":"main"})" : R"({"kind":"Window","label":"main"})");
    // Cleared per event, so each check sees only what that one event produced.
    evaluated.clear();
    installed.shell->fire_window_event(item.event);
    installed.shell->run_pending();
    // On failure, the message shows the last delivered script, or "nothing" if none was evaluated.
    EXPECT_TRUE(delivered(item.name, item.payload)) << (evaluated.empty() ? "nothing" : evaluated.back());
  }

  // A new web view is announced after its window, to pages that listen beyond their own window.
  listen("kesta://window-created", R"({"kind":"Any"})");
  // Both listeners target Any, so they hear about a window other than the one they live in.
  listen("kesta://webview-created", R"({"kind":"Any"})");
  evaluated.clear();
  ASSERT_TRUE(build_window(new_window_spec(installed.shell->app(), "second", LocalPage{"index.html"})));
  installed.shell->run_pending();
  // Exactly two scripts, and the second is the web-view announcement, so the window event is
  // delivered first.
  ASSERT_EQ(evaluated.size(), 2u);
  EXPECT_TRUE(delivered("kesta://window-created", R"({"label":"second"})"));
  EXPECT_NE(evaluated[1].find(R"(deliver({ event: "kesta://webview-created", payload: {"label":"second"} })"),
            std::string::npos);
  // Closing the second window releases it before the fixture's destructor closes "main".
  installed.shell->request_close("second");
}

}  // namespace
}  // namespace lintavel::testing
