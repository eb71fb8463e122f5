/*
 * Checks the event family of the page bridge: the event-name rule, argument errors, listen, emit
 * and unlisten, how targets match listeners, and which document gets listen scripts and
 * deliveries. It also checks a few notification and window commands. EventsFixture adds an
 * EventFamily to BridgeFixture's bridge and sends commands as call-scheme POSTs. The family
 * answers by evaluating scripts in documents, which RecordedWebViews records and sent() reduces to
 * "web view/document: listen" or the listener ids a delivery carries.
 */
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"
#include "platform/headless/shell/fake_services.hpp"
#include "shell/bridge/families/event_family.hpp"
#include "shell/bridge/families/notification_family.hpp"
#include "shell/bridge/families/window_family.hpp"
#include "shell/bridge/host_message.hpp"

namespace lintavel::testing {
namespace {

struct EventsFixture : BridgeFixture {
  EventFamily* events = nullptr;
  EventsFixture() {
    // The raw pointer is taken before the unique_ptr moves into the bridge, so tests can call emit
    // and forget_web_view directly.
    auto family = std::make_unique<EventFamily>(web_views);
    events = family.get();
    bridge.add_family(std::move(family));
  }

  SchemeResponse call(std::string command, std::string body, std::string webview = "main",
                      std::string document = kDocument) {
    // The path is the percent-encoded form of "plugin:event|" followed by the command, because %3A
    // is ':' and %7C is '|'.
    auto request = post("plugin%3Aevent%7C" + command, std::move(body));
    request.labels = {webview, webview};
    request.document = std::move(document);
    // Dereferences the answer without checking, so every command sent this way must be answered
    // rather than dropped.
    return *send(request).answer;
  }

  // The scripts sent to the web views' documents so far, as "web view/document: ids or listen".
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& [webview, document, script] : web_views.document_scripts) {
      // Delivery scripts end in "}, [ids]", and listen scripts lack that text. The substring runs
      // from '[' through ']': for "}, [3,5]" found at position p, it starts at p+3 and its length
      // is (p+7)-p-2 = 5, giving "[3,5]".
      const auto ids = script.find("}, [");
      out.push_back(webview + "/" + document + ": " +
                    (ids == std::string::npos ? std::string("listen")
                                              : script.substr(ids + 3, script.find(']', ids) - ids - 2)));
    }
    return out;
  }
};

TEST(Events, EventNameRule) {
  // The table shows that letters and numbers of any script pass, and so does the empty name.
  // Spaces, dots, tabs, emoji and invalid UTF-8 fail.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"kesta://focus", true}, {"", true},      {"a-b/c:d_e", true},
      {"یادآور۱۲", true},      {"Ⅻ½", true},    {"a b", false},
      {"a.b", false},          {"a\tb", false}, {"emoji😀", false},
      {"bad\xFFutf8", false},
  };
  for (const auto& [name, valid] : cases) {
    EXPECT_EQ(is_valid_event_name(name), valid) << name;
  }
}

// Each refusal names the argument and the command and comes back as a JSON string. A refused
// listen sends no script to any document.
TEST(Events, ListenRefusesBadNamesWithTheWrappedText) {
  EventsFixture fixture;
  EXPECT_EQ(
      fixture.call("listen", R"({"event":"a b","target":{"kind":"Any"},"handler":1})").body,
      R"("invalid args `event` for command `listen`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")");
  EXPECT_EQ(
      fixture.call("emit", R"({"event":"a.b"})").body,
      R"("invalid args `event` for command `emit`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")");
  EXPECT_EQ(fixture.call("listen", R"({"event":5,"target":{"kind":"Any"},"handler":1})").body,
            R"("invalid args `event` for command `listen`: invalid type: integer `5`, expected a string")");
  EXPECT_EQ(
      fixture.call("listen", R"({"event":"x","target":{"kind":"Nope"},"handler":1})").body,
      R"("invalid args `target` for command `listen`: unknown variant `Nope`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`")");
  EXPECT_TRUE(fixture.web_views.document_scripts.empty());
}

TEST(Events, ListenEmitAndUnlisten) {
  EventsFixture fixture;
  auto first = fixture.call("listen", R"({"event":"kesta://focus","target":{"kind":"Any"},"handler":41})");
  ASSERT_EQ(header_of(first, "Kesta-Response"), "ok") << first.body;
  // A successful listen answers with the new listener id as its body.
  const std::uint32_t id = std::stoul(first.body);
  ASSERT_EQ(fixture.web_views.document_scripts.size(), 1u);
  const std::string& listen = fixture.web_views.document_scripts[0].script;
  EXPECT_NE(listen.find("const event = \"kesta://focus\";"), std::string::npos);
  // The listen script registers the id in the page's registry together with its target and handler
  // id.
  EXPECT_NE(
      listen.find("Object.defineProperty(registry[event], " + std::to_string(id) +
                  ", {\n    value: { target: {\"kind\":\"Any\"}, handlerId: 41 },\n    configurable: true,"),
      std::string::npos);

  auto splash = fixture.call(
      "listen", R"({"event":"kesta://focus","target":{"kind":"Window","label":"other"},"handler":9})",
      "splash");
  const std::uint32_t splash_id = std::stoul(splash.body);
  // Ids keep increasing across web views, so every id is unique.
  EXPECT_GT(splash_id, id);
  fixture.web_views.document_scripts.clear();

  // emit answers null and delivers to both listeners, each in its own web view. The payload is
  // embedded as raw JSON.
  EXPECT_EQ(fixture.call("emit", R"({"event":"kesta://focus","payload":{"a":[1]}})").body, "null");
  ASSERT_EQ(fixture.web_views.document_scripts.size(), 2u);
  EXPECT_EQ(fixture.web_views.document_scripts[0].webview, "main");
  EXPECT_EQ(
      fixture.web_views.document_scripts[0].script,
      "(function () { const deliver = window['__internal_unstable_listeners_function_id__']; if (deliver) { "
      "deliver({ event: \"kesta://focus\", payload: {\"a\":[1]} }, [" +
          std::to_string(id) + "]); } })()");
  EXPECT_EQ(fixture.web_views.document_scripts[1].webview, "splash");

  // emit_to reaches listeners of any target and of the same label only.
  fixture.web_views.document_scripts.clear();
  // The Window "main" target reaches main's Any listener but not splash's listener, which waits
  // for Window "other". A missing payload is delivered as null.
  fixture.call("emit_to", R"({"target":{"kind":"Window","label":"main"},"event":"kesta://focus"})");
  ASSERT_EQ(fixture.web_views.document_scripts.size(), 1u);
  EXPECT_EQ(fixture.web_views.document_scripts[0].webview, "main");
  EXPECT_NE(fixture.web_views.document_scripts[0].script.find("payload: null"), std::string::npos);

  fixture.web_views.document_scripts.clear();
  EXPECT_EQ(
      fixture.call("unlisten", R"({"event":"kesta://focus","eventId":)" + std::to_string(id) + "}").body,
      "null");
  // After unlisten, only the splash listener remains to be reached.
  fixture.events->emit("kesta://focus", std::nullopt, "null");
  ASSERT_EQ(fixture.web_views.document_scripts.size(), 1u);
  EXPECT_EQ(fixture.web_views.document_scripts[0].webview, "splash");

  fixture.web_views.document_scripts.clear();
  // Forgetting a web view drops its listeners, so nothing is left to reach.
  fixture.events->forget_web_view("splash");
  fixture.events->emit("kesta://focus", std::nullopt, "null");
  EXPECT_TRUE(fixture.web_views.document_scripts.empty());
}

TEST(Events, TargetsReachListeners) {
  struct Case {
    const char* listener;
    const char* target;
    bool reached;
  };
  const std::vector<Case> cases = {
      {R"({"kind":"Any"})", R"({"kind":"App"})", true},
      {R"({"kind":"App"})", R"({"kind":"Window","label":"main"})", false},
      {R"({"kind":"App"})", R"({"kind":"App"})", true},
      {R"({"kind":"AnyLabel","label":"main"})", R"({"kind":"Webview","label":"main"})", true},
      {R"({"kind":"Window","label":"main"})", R"({"kind":"Webview","label":"main"})", false},
      {R"({"kind":"Window","label":"main"})", R"({"kind":"WebviewWindow","label":"main"})", true},
      {R"({"kind":"Window","label":"main"})", R"({"kind":"Window","label":"splash"})", false},
      {R"({"kind":"Webview","label":"main"})", R"({"kind":"Any"})", true},
  };
  // Each case starts from a new fixture so that listeners from earlier cases do not add to the
  // count.
  for (const Case& c : cases) {
    EventsFixture fixture;
    fixture.call("listen", std::string(R"({"event":"e","handler":1,"target":)") + c.listener + "}");
    fixture.web_views.document_scripts.clear();
    fixture.call("emit_to", std::string(R"({"event":"e","target":)") + c.target + "}");
    // A listener is either reached once or not at all, so the expected count is 1 or 0.
    EXPECT_EQ(fixture.web_views.document_scripts.size(), c.reached ? 1u : 0u)
        << c.listener << " <- " << c.target;
  }
}

// A listener's listen script and its deliveries go to the document that listened, whichever transport
// it listened by: a later document of the same web view (a reload, a navigation) gets none of them, and
// neither does a document the layer could not name.
TEST(Events, DeliveriesStayInTheListeningDocument) {
  EventsFixture fixture;
  const auto listen = [&](std::string webview, std::string document) {
    return fixture.call("listen", R"({"event":"e","target":{"kind":"Any"},"handler":1})", webview, document)
        .body;
  };
  // Each listen call gets its own id, even when document "A" listens twice.
  const std::string first = listen("main", "A");
  const std::string splash = listen("splash", "S");
  const std::string later = listen("main", "B");
  const std::string unnamed = listen("main", "");
  const std::string again = listen("main", "A");
  // The fields are labels, origin, message text, the local-page flag, document and responder. The
  // listen here comes through the host-message transport from document "C".
  HostMessage posted{
      {"main", "main"},
      "http://localhost:3000/",
      R"({"cmd":"plugin:event|listen","callback":7,"error":8,"payload":{"event":"e","target":{"kind":"Any"},"handler":3},"__KESTA_INVOKE_KEY__":")" +
          kKey + R"("})",
      false,
      "C",
      fixture.web_views.responder("main")};
  handle_host_message(fixture.bridge, posted);
  ASSERT_EQ(fixture.web_views.answers.size(), 1u);
  const std::string by_message = fixture.web_views.answers[0].second;
  // The answer has the form "runCallback(7, id)". The text between ", " and ')' is the id, so
  // "...runCallback(7, 12)" yields "12".
  const std::string by_message_id =
      by_message.substr(by_message.find(", ") + 2, by_message.find(')') - by_message.find(", ") - 2);
  EXPECT_EQ(fixture.sent(), (std::vector<std::string>{"main/A: listen", "splash/S: listen", "main/B: listen",
                                                      "main/: listen", "main/A: listen", "main/C: listen"}));

  fixture.web_views.document_scripts.clear();
  fixture.events->emit("e", std::nullopt, "null");
  // One delivery goes to each listening document, in this order. Document A receives both of its
  // ids in one script, and the unnamed document gets only its own id.
  EXPECT_EQ(fixture.sent(),
            (std::vector<std::string>{"main/A: [" + first + "," + again + "]", "main/B: [" + later + "]",
                                      "main/: [" + unnamed + "]", "main/C: [" + by_message_id + "]",
                                      "splash/S: [" + splash + "]"}));
}

TEST(Families, NotificationAndWindowCommands) {
  BridgeFixture fixture;
  auto service = std::make_shared<RecordingNotificationService>();
  // The family takes a factory, and this one returns the same recording service for every call.
  fixture.bridge.add_family(std::make_unique<NotificationFamily>([service] { return service; }));
  std::vector<std::string> maximised;
  fixture.bridge.add_family(std::make_unique<WindowFamily>(
      WindowControls{.toggle_maximize = [&](const CommandCall& call) -> Status {
        maximised.emplace_back(call.window_label());
        return ok_status();
      }}));
  const auto call = [&](std::string path, std::string body) {
    return fixture.send(BridgeFixture::post(path, body)).answer->body;
  };
  // The title with escaped quotes and non-Latin text arrives decoded and unchanged.
  EXPECT_EQ(call("plugin%3Anotification%7Cnotify", R"({"options":{"title":"سلام \"x\"","body":"b"}})"),
            "null");
  ASSERT_EQ(service->posted().size(), 1u);
  EXPECT_EQ(service->posted()[0].title, "سلام \"x\"");
  EXPECT_EQ(service->posted()[0].body, "b");
  // Leaving out the options key is refused with the wrapped argument text.
  EXPECT_EQ(call("plugin%3Anotification%7Cnotify", R"({})"),
            R"("invalid args `options` for command `notify`: command notify missing required key options")");
  EXPECT_EQ(call("plugin%3Anotification%7Crequest_permission", "{}"), R"("granted")");
  EXPECT_EQ(call("plugin%3Anotification%7Cis_permission_granted", "{}"), "true");
  // get_active is outside the family's commands, so the answer is "not found" rather than an ACL
  // refusal.
  EXPECT_EQ(call("plugin%3Anotification%7Cget_active", "{}"), R"("Command get_active not found")");
  // The window command accepts an empty body.
  EXPECT_EQ(call("plugin%3Awindow%7Cinternal_toggle_maximize", ""), "null");
  EXPECT_EQ(maximised, std::vector<std::string>{"main"});
  // The policy grants no dragging; the drag-region script's single click is refused.
  EXPECT_EQ(call("plugin%3Awindow%7Cstart_dragging", ""),
            R"("Command plugin:window|start_dragging not allowed by ACL")");
}

}  // namespace
}  // namespace lintavel::testing
