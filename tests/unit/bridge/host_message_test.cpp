/*
 * Checks how answers are turned into page scripts and read back. Small JSON answers are inlined,
 * large containers go through JSON.parse, and large answers are parked in a channel queue and
 * fetched once by id. The host-message transport is checked for parsing, origin and key checks,
 * and recognising a repeat of a call that already ran over the scheme. object_of_size,
 * message_from and host_call build the inputs. Most tests run a BridgeFixture and inspect the
 * answers its RecordedWebViews collected.
 */
#include <gtest/gtest.h>

#include <array>

#include "bridge_fixture.hpp"
#include "platform/page_answer.hpp"
#include "shell/bridge/callback_script.hpp"
#include "shell/bridge/host_message.hpp"

namespace lintavel::testing {
namespace {

// A JSON object text of exactly `size` bytes holding a quote and a backslash.
std::string object_of_size(std::size_t size) {
  // The prefix is 11 bytes, and the quote and backslash in it test escaping.
  std::string text = R"({"q":"'\\",)";  // {"q":"'\\",
  const std::string head = R"("p":")";
  // The closing "\"}" takes 2 bytes. For size 100, fill is 100-11-5-2 = 82, and 11+5+82+2 gives
  // 100. Sizes below 18 would underflow fill.
  const std::size_t fill = size - text.size() - head.size() - 2;
  return text + head + std::string(fill, 'x') + "\"}";
}

// Messages come from the development origin, not from a local page, and from kDocument.
HostMessage message_from(RecordedWebViews& views, std::string text, std::string webview = "main") {
  return HostMessage{{webview, webview}, "http://localhost:3000/", std::move(text), false,
                     kDocument,          views.responder(webview)};
}

// By default the call blocks the custom protocol, uses callback 7 and error 8, and carries the
// right key.
std::string host_call(std::string_view cmd, std::string_view options = R"({"customProtocolIpcBlocked":true})",
                      std::string_view key = kKey) {
  return R"({"cmd":")" + std::string(cmd) + R"(","callback":7,"error":8,"payload":{},"options":)" +
         std::string(options) + R"(,"__KESTA_INVOKE_KEY__":")" + std::string(key) + R"("})";
}

TEST(CallbackScript, LargeContainersGoThroughJsonParse) {
  EXPECT_EQ(format_callback_script(3, "null"), "window.__KESTA_INTERNALS__.runCallback(3, null)");

  // 10240 bytes stays a literal and 10241 goes through JSON.parse, so the switch lies between
  // them.
  const std::string small = object_of_size(10240);
  EXPECT_EQ(format_callback_script(3, small), "window.__KESTA_INTERNALS__.runCallback(3, " + small + ")");

  const std::string large = object_of_size(10241);
  const std::string script = format_callback_script(4294967295u, large);
  // 4294967295 is the largest unsigned 32-bit id, and it is printed in full.
  const std::string prefix = "window.__KESTA_INTERNALS__.runCallback(4294967295, JSON.parse('";
  ASSERT_TRUE(script.starts_with(prefix));
  ASSERT_TRUE(script.ends_with("'))"));
  const std::string embedded = script.substr(prefix.size(), script.size() - prefix.size() - 3);
  // Inside a single-quoted string, ' becomes \' and each backslash doubles, so the JSON's two
  // backslashes become four.
  EXPECT_TRUE(embedded.starts_with(R"({"q":"\'\\\\",)")) << embedded.substr(0, 20);
  // The escaped quote adds 1 byte and the two doubled backslashes add 2.
  EXPECT_EQ(embedded.size(), large.size() + 3);  // one quote and two backslashes escaped

  // Long strings and numbers are no containers: they stay literal.
  const std::string long_string = "\"" + std::string(20000, 'y') + "\"";
  EXPECT_EQ(format_callback_script(1, long_string),
            "window.__KESTA_INTERNALS__.runCallback(1, " + long_string + ")");
}

TEST(Channels, SmallAnswersInlineLargeOnesParkedAndFetchedOnce) {
  ChannelDataIpcQueue queue;
  const std::string inline_json = object_of_size(8191);
  // 8191 bytes is answered inline and 8192 below is parked, so JSON answers switch at 8192.
  EXPECT_EQ(push_to_channel(queue, 9, inline_json), format_callback_script(9, inline_json));

  // 1023 bytes is inlined as a Uint8Array literal, and 1024 bytes below is parked.
  EXPECT_EQ(
      push_to_channel(queue, 9, ByteBuffer(1023, 1)),
      "window.__KESTA_INTERNALS__.runCallback(9, new Uint8Array([" +
          [] {
            std::string ones;
            for (int i = 0; i < 1023; ++i) ones += i == 0 ? "1" : ",1";
            return ones;
          }() +
          "]).buffer)");

  const std::string parked_json = object_of_size(8192);
  const std::string fetch = push_to_channel(queue, 9, parked_json);
  const std::string fetch_bytes = push_to_channel(queue, 10, ByteBuffer(1024, 2));
  // Extracts the text between "'Kesta-Channel-Id': '" and the next single quote.
  const auto id_of = [](const std::string& script) {
    const std::string marker = "'Kesta-Channel-Id': '";
    const auto at = script.find(marker) + marker.size();
    return script.substr(at, script.find('\'', at) - at);
  };
  const std::string json_id = id_of(fetch);
  EXPECT_EQ(fetch,
            "window.__KESTA_INTERNALS__.invoke('plugin:__KESTA_CHANNEL__|fetch', null, { headers: { "
            "'Kesta-Channel-Id': '" +
                json_id +
                "' } }).then((response) => window.__KESTA_INTERNALS__.runCallback(9, "
                "response)).catch(console.error)");
  // Parking in one queue hands out consecutive ids.
  EXPECT_EQ(std::stoul(id_of(fetch_bytes)), std::stoul(json_id) + 1);

  BridgeFixture fixture;
  const auto fetch_with = [&](std::optional<std::string> id) {
    auto request = BridgeFixture::post("plugin%3A__KESTA_CHANNEL__%7Cfetch", "null");
    set_header(request, "Kesta-Channel-Id", std::move(id));
    return *fixture.send(request).answer;
  };
  // The fixture's bridge has its own queue: park there.
  const std::uint32_t parked = fixture.bridge.channels().park(parked_json);
  const std::uint32_t parked_bytes = fixture.bridge.channels().park(ByteBuffer{1, 2, 3});
  // A leading '+' is accepted. After the first fetch the same id gives "data not found", so parked
  // data is fetched only once.
  auto fetched = fetch_with("+" + std::to_string(parked));
  EXPECT_EQ(header_of(fetched, "Kesta-Response"), "ok");
  EXPECT_EQ(header_of(fetched, "Content-Type"), "application/json");
  EXPECT_EQ(fetched.body, parked_json);
  EXPECT_EQ(fetch_with(std::to_string(parked)).body, R"("data not found")");
  // Parked bytes come back raw in the body.
  EXPECT_EQ(fetch_with(std::to_string(parked_bytes)).body, "\x01\x02\x03");
  // This id is in range but was never parked.
  EXPECT_EQ(fetch_with("4000000000").body, R"("data not found")");
  for (std::optional<std::string> bad :
       {std::optional<std::string>(), std::optional<std::string>("x"), std::optional<std::string>("-1"),
        std::optional<std::string>("4294967296")}) {
    // A missing header, non-digits, a negative number, or a value above the 32-bit range all count
    // as a missing header rather than unknown data.
    EXPECT_EQ(fetch_with(bad).body, R"("missing channel id header")");
  }
}

TEST(Channels, FetchPassesWithoutGrant) {
  BridgeFixture fixture;
  auto request = BridgeFixture::post("plugin%3A__KESTA_CHANNEL__%7Cfetch", "null");
  // The web view "other" exists but has no grant, yet the fetch still gets the queue's answer
  // instead of an ACL refusal.
  request.labels = {"other", "other"};
  fixture.web_views.alive.insert("other");
  set_header(request, "Kesta-Channel-Id", "123456");
  EXPECT_EQ(fixture.send(request).answer->body, R"("data not found")");
}

TEST(HostMessage, UnparsableMessagesLogToTheConsoleOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not json", R"(console.error("expected ident at line 1 column 2"))"},
      {R"({"cmd":"x"})", R"(console.error("missing field `callback`"))"},
      {host_call("x").replace(host_call("x").find("7"), 1, "-7"),
       R"(console.error("invalid value: integer `-7`, expected u32"))"},
      {R"(["x",1,2,{}])",
       R"(console.error("invalid length 4, expected struct InvokeMessage with 6 elements"))"},
  };
  for (const auto& [text, script] : cases) {
    BridgeFixture fixture;
    // Every parse failure is answered in the posting view as a console.error script, and nothing
    // is dispatched.
    handle_host_message(fixture.bridge, message_from(fixture.web_views, text));
    ASSERT_EQ(fixture.web_views.answers.size(), 1u) << text;
    EXPECT_EQ(fixture.web_views.answers[0].second, script);
    EXPECT_TRUE(fixture.dispatched.empty());
  }
}

TEST(HostMessage, ObjectAndArrayFormsReachTheRoute) {
  // The forms are the object, the six-element array, and an object with its keys reordered plus an
  // unknown key. All three must dispatch.
  const std::vector<std::string> texts = {
      host_call("get_desktop_app_info"),
      R"(["get_desktop_app_info",7,8,{},{"customProtocolIpcBlocked":true},")" + kKey + R"("])",
      R"({"__KESTA_INVOKE_KEY__":")" + kKey +
          R"(","payload":null,"error":8,"callback":7,"extra":1,"cmd":"get_desktop_app_info","options":{"customProtocolIpcBlocked":true}})",
  };
  for (const std::string& text : texts) {
    BridgeFixture fixture;
    handle_host_message(fixture.bridge, message_from(fixture.web_views, text));
    ASSERT_EQ(fixture.web_views.answers.size(), 1u) << text;
    EXPECT_EQ(fixture.web_views.answers[0].first, "main");
    EXPECT_EQ(fixture.web_views.answers[0].second,
              R"(window.__KESTA_INTERNALS__.runCallback(7, {"platform":"linux","version":"0.17.3"}))");
  }
}

TEST(HostMessage, JudgedByThePostingDocumentsOrigin) {
  struct Case {
    std::string origin;
    bool from_local_page;
    std::string webview;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"http://localhost:3000", false, "main", true},
      {"http://kesta.localhost", true, "splash", true},
      {"http://kesta.localhost", false, "splash", false},  // a real server at the local host name
      {"http://kesta.localhost:8080", false, "main", false},
      {"http://localhost:3001", true, "main", false},  // only the local origin can be local
      {"http://127.0.0.1:3000", false, "main", false},
      {"null", false, "main", false},  // opaque: sandboxed or data: documents
      {"", false, "main", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin + (c.from_local_page ? " local page" : ""));
    BridgeFixture fixture;
    // The flag marks a document that the web-view layer served as a local page.
    HostMessage message{{c.webview, c.webview}, c.origin,  host_call("get_desktop_app_info"),
                        c.from_local_page,      kDocument, fixture.web_views.responder(c.webview)};
    handle_host_message(fixture.bridge, message);
    ASSERT_EQ(fixture.web_views.answers.size(), 1u);
    EXPECT_EQ(
        fixture.web_views.answers[0].second,
        c.admitted
            ? R"(window.__KESTA_INTERNALS__.runCallback(7, {"platform":"linux","version":"0.17.3"}))"
            : R"(window.__KESTA_INTERNALS__.runCallback(8, "Command get_desktop_app_info not allowed by ACL"))");
  }
}

TEST(HostMessage, GoneWebViewAndWrongKeyGetNothing) {
  BridgeFixture fixture;
  // A message from a web view that is not alive gets no answer.
  handle_host_message(fixture.bridge,
                      message_from(fixture.web_views, host_call("get_desktop_app_info"), "gone"));
  ::testing::internal::CaptureStderr();
  // A wrong key gets no answer either. Stderr is captured only to keep the logged line out of the
  // test output.
  handle_host_message(fixture.bridge,
                      message_from(fixture.web_views, host_call("get_desktop_app_info", "{}", "wrong")));
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fixture.web_views.answers.empty());
  EXPECT_TRUE(fixture.dispatched.empty());
}

// A page resends a call as a host message when its request fails, also after the shell ran it: the
// command never runs again, and only the document that made the call gets its answer, once.
TEST(HostMessage, RepeatOfACallThatRanOverTheSchemeGetsItsAnswerOnlyInTheAskingDocument) {
  const auto scheme_call = [](std::string callback, std::string error, std::string webview = "main") {
    auto request = BridgeFixture::post("get_desktop_app_info");
    set_header(request, "Kesta-Callback", std::move(callback));
    set_header(request, "Kesta-Error", std::move(error));
    request.labels = {webview, webview};
    return request;
  };
  const auto repeat_from = [](RecordedWebViews& views, std::string document) {
    HostMessage message = message_from(views, host_call("get_desktop_app_info"));
    message.document = std::move(document);
    return message;
  };
  const std::string answer =
      R"(window.__KESTA_INTERNALS__.runCallback(7, {"platform":"linux","version":"0.17.3"}))";
  BridgeFixture fixture;
  // The scheme call dispatches the command once and records the pair (7, 8) for "main".
  ASSERT_TRUE(fixture.send(scheme_call("7", "8")).answer);
  // A repeat from another document or from an unnamed one is dropped: no answer and no new
  // dispatch.
  for (const std::string document : {"document-2", ""}) {
    handle_host_message(fixture.bridge, repeat_from(fixture.web_views, document));
  }
  EXPECT_TRUE(fixture.web_views.answers.empty());
  EXPECT_EQ(fixture.web_views.dropped_answers, 2);
  // The asking document gets the stored answer on its first repeat. The second repeat is dropped,
  // which brings the drop count to 3.
  handle_host_message(fixture.bridge, repeat_from(fixture.web_views, kDocument));
  handle_host_message(fixture.bridge, repeat_from(fixture.web_views, kDocument));
  ASSERT_EQ(fixture.web_views.answers.size(), 1u);
  EXPECT_EQ(fixture.web_views.answers[0].second, answer);
  EXPECT_EQ(fixture.web_views.dropped_answers, 3);
  // The command ran only for the original scheme call.
  EXPECT_EQ(fixture.dispatched.size(), 1u);

  // A refusal is the call's answer too.
  BridgeFixture refused;
  auto other_origin = scheme_call("7", "8");
  set_header(other_origin, "Origin", "http://127.0.0.1:3000");
  ASSERT_TRUE(refused.send(other_origin).answer);
  handle_host_message(refused.bridge, repeat_from(refused.web_views, kDocument));
  ASSERT_EQ(refused.web_views.answers.size(), 1u);
  EXPECT_EQ(
      refused.web_views.answers[0].second,
      R"(window.__KESTA_INTERNALS__.runCallback(8, "Command get_desktop_app_info not allowed by ACL"))");

  // Only the same pair in the same web view, from a call with the right key, is a repeat.
  for (const auto& [callback, error, webview, key] :
       std::vector<std::array<std::string, 4>>{{"7", "9", "main", kKey},
                                               {"9", "8", "main", kKey},
                                               {"7", "8", "splash", kKey},
                                               {"7", "8", "main", "x"}}) {
    // When the error id, callback id, web view or key differs, the host message is a new call that
    // is answered and dispatched. With a wrong key the scheme call never dispatched, so only 1
    // dispatch is counted.
    BridgeFixture other;
    auto earlier = scheme_call(callback, error, webview);
    set_header(earlier, "Kesta-Invoke-Key", key);
    ::testing::internal::CaptureStderr();
    (void)other.send(earlier);
    (void)::testing::internal::GetCapturedStderr();
    handle_host_message(other.bridge, message_from(other.web_views, host_call("get_desktop_app_info")));
    EXPECT_EQ(other.web_views.answers.size(), 1u) << callback << " " << error << " " << webview << " " << key;
    EXPECT_EQ(other.dispatched.size(), key == kKey ? 2u : 1u);
  }

  // The record keeps the web view's last 4096 pairs; the oldest goes first. A forgotten web view
  // keeps none.
  ASSERT_TRUE(fixture.send(scheme_call("7", "8")).answer);
  // After (7, 8) come 4096 newer pairs, so (7, 8) is evicted. The host message then runs anew: 2
  // earlier dispatches, plus 4096, plus 1.
  for (std::uint32_t i = 0; i < SchemeCallRecord::kCallsPerWebView; ++i) {
    ASSERT_TRUE(fixture.send(scheme_call(std::to_string(100 + i), "1")).answer);
  }
  handle_host_message(fixture.bridge, message_from(fixture.web_views, host_call("get_desktop_app_info")));
  EXPECT_EQ(fixture.web_views.answers.size(), 2u);
  EXPECT_EQ(fixture.dispatched.size(), 2u + SchemeCallRecord::kCallsPerWebView + 1u);
  ASSERT_TRUE(fixture.send(scheme_call("7", "8")).answer);
  // Forgetting "main" clears its record, so the repeat from document-2, dropped earlier, now runs
  // and is answered.
  fixture.bridge.forget_web_view("main");
  handle_host_message(fixture.bridge, repeat_from(fixture.web_views, "document-2"));
  EXPECT_EQ(fixture.web_views.answers.size(), 3u);
}

TEST(HostMessage, AnswerForms) {
  ChannelDataIpcQueue queue;
  // Failures go to the error callback and successes to the first callback. For bytes, the last
  // argument picks a plain number array (false) or an ArrayBuffer (true).
  EXPECT_EQ(answer_host_message(queue, CommandReply::failure("no \"way\""), 1, 2, true),
            R"(window.__KESTA_INTERNALS__.runCallback(2, "no \"way\""))");
  EXPECT_EQ(answer_host_message(queue, CommandReply::success_json("\"text\""), 1, 2, true),
            R"(window.__KESTA_INTERNALS__.runCallback(1, "text"))");
  EXPECT_EQ(answer_host_message(queue, CommandReply::success_bytes({1, 2}), 1, 2, false),
            "window.__KESTA_INTERNALS__.runCallback(1, [1,2])");
  EXPECT_EQ(answer_host_message(queue, CommandReply::success_bytes({1, 2}), 1, 2, true),
            "window.__KESTA_INTERNALS__.runCallback(1, new Uint8Array([1,2]).buffer)");

  // Blocked scheme, 20,000-byte object: one callback script through JSON.parse, never a channel.
  const std::string big = object_of_size(20000);
  const std::string blocked = answer_host_message(queue, CommandReply::success_json(big), 1, 2, false);
  EXPECT_TRUE(blocked.starts_with(R"(window.__KESTA_INTERNALS__.runCallback(1, JSON.parse('{"q":"\'\\\\",)"));
  // With the last argument true, the large object is parked instead of being passed through
  // JSON.parse.
  const std::string channelled = answer_host_message(queue, CommandReply::success_json(big), 1, 2, true);
  EXPECT_EQ(channelled.find("runCallback(1, JSON"), std::string::npos);
}

// The extension reads back every callback form the shell writes; anything else stays a script.
TEST(PageAnswer, ReadsEveryCallbackFormBack) {
  ChannelDataIpcQueue queue;
  const std::string big = object_of_size(20000);
  // Ids 0 and the largest u32 are covered. "a, b) c" checks that reading does not stop at the
  // first ", " or ')', and the JSON.parse form comes back unescaped.
  for (const auto& [id, json] : std::vector<std::pair<std::uint32_t, std::string>>{
           {0, "null"}, {7, R"("a, b) c")"}, {4294967295u, object_of_size(100)}, {9, big}}) {
    const PageAnswer answer = read_page_answer(format_callback_script(id, json));
    EXPECT_EQ(answer.kind, PageAnswer::Kind::json);
    EXPECT_EQ(answer.callback, id);
    EXPECT_EQ(answer.text, json);
  }
  // Empty buffers and the byte values 0 and 255 read back as bytes.
  for (const ByteBuffer& bytes : {ByteBuffer{}, ByteBuffer{0, 1, 255}}) {
    const PageAnswer answer = read_page_answer(push_to_channel(queue, 3, bytes));
    EXPECT_EQ(answer.kind, PageAnswer::Kind::bytes);
    EXPECT_EQ(answer.callback, 3u);
    EXPECT_EQ(ByteBuffer(answer.bytes.begin(), answer.bytes.end()), bytes);
  }
  // A channel fetch script, a console.error, an id above 32 bits and a byte value of 256 are all
  // kept verbatim as script text.
  for (const std::string& script :
       {push_to_channel(queue, 3, ByteBuffer(2000, 1)), std::string(R"(console.error("x"))"),
        std::string("window.__KESTA_INTERNALS__.runCallback(99999999999, null)"),
        std::string("window.__KESTA_INTERNALS__.runCallback(1, new Uint8Array([1,256]).buffer)")}) {
    const PageAnswer answer = read_page_answer(script);
    EXPECT_EQ(answer.kind, PageAnswer::Kind::script) << script;
    EXPECT_EQ(answer.text, script);
  }
}

TEST(HostMessage, ChannelsOnlyWhenAllowed) {
  BridgeFixture fixture;
  // Not blocked: a large object answer is parked; the fetch script goes to the page.
  PageBridge bridge(
      InvokeKey::from_text_for_testing(kKey),
      [](const CommandCall&) -> std::optional<CommandReply> {
        // Every call answers with a 9000-byte object, which is above the 8192-byte parking
        // threshold.
        return CommandReply::success_json(object_of_size(9000));
      },
      fixture.web_views);
  bridge.set_access_authority(test_authority());
  handle_host_message(bridge, message_from(fixture.web_views, host_call("get_desktop_app_info", "{}")));
  handle_host_message(
      bridge, message_from(fixture.web_views,
                           host_call("get_desktop_app_info", R"({"customProtocolIpcBlocked":false})")));
  handle_host_message(bridge,
                      message_from(fixture.web_views, host_call("plugin:__KESTA_CHANNEL__|fetch", "{}")));
  ASSERT_EQ(fixture.web_views.answers.size(), 3u);
  // With options "{}" or blocked set to false, the large answer is parked, and the page gets an
  // invoke script that fetches it.
  EXPECT_TRUE(fixture.web_views.answers[0].second.starts_with("window.__KESTA_INTERNALS__.invoke("));
  EXPECT_TRUE(fixture.web_views.answers[1].second.starts_with("window.__KESTA_INTERNALS__.invoke("));
  // The channel fetch itself never answers through a channel.
  EXPECT_EQ(fixture.web_views.answers[2].second,
            R"(window.__KESTA_INTERNALS__.runCallback(8, "missing channel id header"))");
}

}  // namespace
}  // namespace lintavel::testing
