/*
 * Drives the custom-scheme IPC handler through BridgeFixture without a real shell. The tests cover
 * which methods are answered and the order in which header and body checks report. They also cover
 * callback-number and content-type parsing, percent decoding of the command name, response
 * headers, policy refusals, and what happens to requests carrying a wrong invoke key. Most tests
 * build a POST with BridgeFixture::post, change headers, labels or body, then send it. They then
 * inspect the recorded answer, whether it was dropped, and whether anything reached the
 * dispatcher. parse_ipc_request, parse_callback_number and answer_ipc_call are also called
 * directly on hand-built input.
 */
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"
#include "shell/bridge/ipc_request.hpp"

namespace lintavel::testing {
namespace {

// Every answer checked with this, errors included, carries the same CORS pair, so a page can read
// the Kesta-Response header.
void expect_cors(const SchemeResponse& answer) {
  EXPECT_EQ(header_of(answer, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header_of(answer, "Access-Control-Expose-Headers"), "Kesta-Response");
}

// OPTIONS gets an empty 200 and GET gets a plain-text 405. Neither reaches the dispatcher.
TEST(IpcScheme, OptionsAndOtherMethodsAreAnsweredWithCorsHeaders) {
  BridgeFixture fixture;
  auto request = BridgeFixture::post("get_desktop_app_info");
  request.method = "OPTIONS";
  auto options = fixture.send(request);
  ASSERT_TRUE(options.answer);
  EXPECT_EQ(options.answer->status, 200);
  EXPECT_EQ(options.answer->body, "");
  EXPECT_EQ(header_of(*options.answer, "Access-Control-Allow-Headers"), "*");
  expect_cors(*options.answer);

  request.method = "GET";
  auto get = fixture.send(request);
  ASSERT_TRUE(get.answer);
  EXPECT_EQ(get.answer->status, 405);
  EXPECT_EQ(get.answer->body, "only POST and OPTIONS are allowed");
  EXPECT_EQ(header_of(*get.answer, "Content-Type"), "text/plain");
  expect_cors(*get.answer);
  EXPECT_TRUE(fixture.dispatched.empty());
}

TEST(IpcScheme, GoneWebViewIsAnswered500) {
  BridgeFixture fixture;
  // With no web view marked alive, the request's view cannot be found, and the call fails with 500
  // before any other check.
  fixture.web_views.alive.clear();
  auto answer = fixture.send(BridgeFixture::post("get_desktop_app_info")).answer;
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body, "failed to acquire webview reference");
  expect_cors(*answer);
}

// Each row breaks the request in one or more ways; only the first check in order may speak.
struct BadRequest {
  // A header given as nullopt is removed from the request, and any other value replaces it.
  const char* what;
  std::vector<std::pair<const char*, std::optional<std::string>>> headers;
  std::string body;
  const char* text;
};

// Each row is a worked case of the check order. The first row removes the key too, yet the
// content-type text wins, so Content-Type is checked before the key. "key and origin missing" puts
// the key before the origin, "origin missing" puts the origin before the callback, and "callback
// not numeric" puts the callback before the error header. A malformed key header is answered, not
// dropped, so its format is checked before it is compared.
TEST(IpcScheme, MalformedRequestsFailWithTheFirstTextInOrder) {
  const std::vector<BadRequest> cases = {
      {"unparsable content type",
       {{"Content-Type", "json"}, {"Kesta-Invoke-Key", std::nullopt}},
       "{}",
       "unknown content type"},
      {"key and origin missing",
       {{"Kesta-Invoke-Key", std::nullopt}, {"Origin", std::nullopt}},
       "{}",
       "missing Kesta-Invoke-Key header"},
      {"key not visible ascii",
       {{"Kesta-Invoke-Key", "k\x01y"}},
       "{}",
       "Kesta invoke key header value must be a string"},
      {"origin missing",
       {{"Origin", std::nullopt}, {"Kesta-Callback", std::nullopt}},
       "{}",
       "missing Origin header"},
      {"origin not visible ascii",
       {{"Origin", "http://h\xC3\xA9"}},
       "{}",
       "Origin header value must be a string"},
      {"origin not an address", {{"Origin", "not a url"}}, "{}", "Origin header is not a valid URL"},
      {"both callbacks missing",
       {{"Kesta-Callback", std::nullopt}, {"Kesta-Error", std::nullopt}},
       "{}",
       "missing Kesta-Callback header"},
      {"callback not visible ascii",
       {{"Kesta-Callback", "1\x7f"}},
       "{}",
       "Kesta callback header value must be a string"},
      {"callback not numeric",
       {{"Kesta-Callback", "-1"}, {"Kesta-Error", "x"}},
       "{}",
       "Kesta callback header value must be a numeric string"},
      {"error missing", {{"Kesta-Error", std::nullopt}}, "{}", "missing Kesta-Error header"},
      {"error not visible ascii",
       {{"Kesta-Error", "\x80"}},
       "{}",
       "Kesta error header value must be a string"},
      {"error not numeric",
       {{"Kesta-Error", "1.5"}},
       "{}",
       "Kesta error header value must be a numeric string"},
      {"json body broken", {}, "{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"text body", {{"Content-Type", "text/plain"}}, "hello", "content type text/plain is not implemented"},
  };
  // A fresh fixture per row keeps dispatched and the recorded answer from carrying over between
  // rows.
  for (const BadRequest& bad : cases) {
    SCOPED_TRACE(bad.what);
    BridgeFixture fixture;
    auto request = BridgeFixture::post("get_desktop_app_info", bad.body);
    for (const auto& [name, value] : bad.headers) set_header(request, name, value);
    auto record = fixture.send(request);
    ASSERT_TRUE(record.answer);
    EXPECT_EQ(record.answer->status, 500);
    EXPECT_EQ(record.answer->body, bad.text);
    EXPECT_EQ(header_of(*record.answer, "Content-Type"), "text/plain");
    // Rejections carry no Kesta-Response header; that header is set only on answers from a call
    // that ran.
    EXPECT_EQ(header_of(*record.answer, "Kesta-Response"), std::nullopt);
    expect_cors(*record.answer);
    EXPECT_TRUE(fixture.dispatched.empty());
  }
}

TEST(IpcScheme, CallbackNumbers) {
  // Rows accepted: an optional single leading plus, leading zeros, and values up to 4294967295,
  // the largest uint32. Rows rejected: a minus sign, fractions, exponents, leading spaces, an
  // empty or sign-only text, and 4294967296, which overflows.
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"0", 0u},
      {"+5", 5u},
      {"4294967295", 4294967295u},
      {"007", 7u},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"4294967296", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {" 1", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_callback_number(text), expected) << '"' << text << '"';
  }
}

TEST(IpcScheme, ContentTypesDecideHowTheBodyIsRead) {
  struct Case {
    std::optional<std::string> content_type;
    std::string body;
    bool bytes;
    std::string json;
  };
  // JSON types match case-insensitively and may carry parameters. An empty JSON body reads as {},
  // and objects are re-emitted compactly with sorted keys. A missing or non-JSON type keeps the
  // raw bytes and leaves json_arguments null.
  const std::vector<Case> cases = {
      {"application/json", "", false, "{}"},
      {"application/json; charset=utf-8", R"({"b":1,"a":[true]})", false, R"({"a":[true],"b":1})"},
      {"Application/JSON", "null", false, "null"},
      {std::nullopt, "raw\x01", true, ""},
      {"application/octet-stream", "1,2,3", true, ""},
      // A value with bytes outside visible ASCII counts as absent.
      {"application/json\x01", "raw", true, ""},
  };
  for (const Case& c : cases) {
    auto request = BridgeFixture::post("x", c.body);
    set_header(request, "Content-Type", c.content_type);
    auto call = parse_ipc_request(request);
    ASSERT_TRUE(call) << call.error();
    if (c.bytes) {
      EXPECT_EQ(call->json_arguments, nullptr);
      EXPECT_EQ(std::string(call->byte_arguments.begin(), call->byte_arguments.end()), c.body);
    } else {
      ASSERT_NE(call->json_arguments, nullptr);
      EXPECT_EQ(to_compact_json(*call->json_arguments), c.json);
    }
  }
}

TEST(IpcScheme, CommandNameIsPercentDecodedWithInvalidUtf8Replaced) {
  // Percent-decoded bytes that are not valid UTF-8 become U+FFFD, written EF BF BD. The truncated
  // %E2%82 yields one replacement, while %ED%A0%80, an encoded surrogate, yields one for each of
  // its three bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plugin%3Aevent%7Clisten", "plugin:event|listen"},
      {"get_desktop_app_info", "get_desktop_app_info"},
      {"%D9%84%DB%8C", "\xD9\x84\xDB\x8C"},
      {"a%FFb",
       "a\xEF\xBF\xBD"
       "b"},
      {"%E2%82", "\xEF\xBF\xBD"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a%20b", "a b"},
      // What the URL parser makes of the path is kept: dot segments, query, fragment, escapes.
      {"a/./b/../c", "a/c"},
      {"cmd?x=1", "cmd"},
      {"cmd#part", "cmd"},
      {"a b", "a b"},
      {"%2E%2E/x", "x"},
      {"%2e%2E", ""},
      {"a%2eb", "a.b"},
      {"plugin:window|title", "plugin:window|title"},
  };
  // Each call must parse, so none of these paths is rejected; only the resulting name differs.
  for (const auto& [path, name] : cases) {
    auto call = parse_ipc_request(BridgeFixture::post(path));
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->name, name) << path;
  }
}

TEST(IpcScheme, AnswersCarryKestaResponseAndContentType) {
  BridgeFixture fixture;
  // A JSON success is answered 200 with Kesta-Response "ok" and an application/json body.
  auto ok = fixture.send(BridgeFixture::post("get_desktop_app_info")).answer;
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(header_of(*ok, "Kesta-Response"), "ok");
  EXPECT_EQ(header_of(*ok, "Content-Type"), "application/json");
  EXPECT_EQ(ok->body, R"({"platform":"linux","version":"0.17.3"})");
  expect_cors(*ok);

  // Byte replies are sent raw as octet-stream, here a zero byte followed by 0xFF.
  auto bytes = answer_ipc_call(CommandReply::success_bytes({0, 255}));
  EXPECT_EQ(header_of(bytes, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(bytes.body, std::string("\0\xFF", 2));

  // A failure is still 200. Kesta-Response marks it as an error, and the message is sent as a JSON
  // string with its quotes escaped.
  auto failure = answer_ipc_call(CommandReply::failure("bad \"quote\""));
  EXPECT_EQ(failure.status, 200);
  EXPECT_EQ(header_of(failure, "Kesta-Response"), "error");
  EXPECT_EQ(header_of(failure, "Content-Type"), "application/json");
  EXPECT_EQ(failure.body, R"("bad \"quote\"")");
}

TEST(IpcScheme, RouteRefusalsAndNotFoundTexts) {
  struct Case {
    std::string path;
    std::string window;
    std::string origin;
    std::string body;
    bool from_local_page = false;
  };
  const std::string dev = "http://localhost:3000";
  // The first rows show that splash on the local origin is admitted only when from_local_page is
  // set. Another port or another origin is refused, even with the flag set. Window labels and
  // command names are matched case-sensitively. For plugin commands the not-found text names only
  // the part after the bar.
  const std::vector<Case> cases = {
      {"get_desktop_app_info", "splash", "http://kesta.localhost",
       R"({"platform":"linux","version":"0.17.3"})", true},
      // The local host name alone is no proof: a real http server may answer there.
      {"get_desktop_app_info", "splash", "http://kesta.localhost",
       R"("Command get_desktop_app_info not allowed by ACL")"},
      {"get_desktop_app_info", "main", "http://kesta.localhost:8080",
       R"("Command get_desktop_app_info not allowed by ACL")"},
      // Nor is the layer's word for an origin that is not the local one.
      {"get_desktop_app_info", "main", "http://localhost:3001",
       R"("Command get_desktop_app_info not allowed by ACL")", true},
      {"get_desktop_app_info", "main", "http://localhost:3001",
       R"("Command get_desktop_app_info not allowed by ACL")"},
      {"get_desktop_app_info", "Main", dev, R"("Command get_desktop_app_info not allowed by ACL")"},
      {"set_secure_auth_token", "main", dev, R"("Command set_secure_auth_token not allowed by ACL")"},
      {"get_secure_auth_token", "splash", "http://kesta.localhost",
       R"("Command get_secure_auth_token not allowed by ACL")", true},
      {"no_such_command", "main", dev, R"("Command no_such_command not allowed by ACL")"},
      {"plugin%3Awindow%7Cclose", "main", dev, R"("Command plugin:window|close not allowed by ACL")"},
      {"Plugin%3Aevent%7Clisten", "main", dev, R"("Command Plugin:event|listen not allowed by ACL")"},
      // Admitted, but nobody handles them.
      {"open_desktop_update_url", "main", dev, R"("Command open_desktop_update_url not found")"},
      {"plugin%3Awindow%7Ctitle", "main", dev, R"("Command title not found")"},
      {"plugin%3Anotification%7Cget_active", "main", dev, R"("Command get_active not found")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.window + " " + c.origin);
    BridgeFixture fixture;
    auto request = BridgeFixture::post(c.path);
    // Both labels are set to the case's window name, and that name is marked alive so the web-view
    // lookup succeeds.
    request.labels = {c.window, c.window};
    set_header(request, "Origin", c.origin);
    request.from_local_page = c.from_local_page;
    fixture.web_views.alive.insert(c.window);
    auto answer = fixture.send(request).answer;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, c.body);
  }
}

TEST(IpcScheme, WithoutAPolicyEveryCallIsRefused) {
  RecordedWebViews web_views;
  // A null policy makes the bridge refuse every command with the ACL text, even one that the
  // fixture's policy admits.
  PageBridge bridge(InvokeKey::from_text_for_testing(kKey), nullptr, web_views);
  auto sink = std::make_shared<RecordingSink>();
  auto record = sink->record;
  handle_ipc_scheme(bridge, BridgeFixture::post("get_desktop_app_info"), IpcResponder(sink));
  ASSERT_TRUE(record->answer);
  EXPECT_EQ(record->answer->body, R"("Command get_desktop_app_info not allowed by ACL")");
}

// The body is read only for a call that will run; a refused or dropped one is ended on its headers,
// whatever its body holds. (The web engine's reader crashes on a body backed by a Blob, which any page
// can send with any headers: only the bridge's own calls, which carry the key, may be read.)
TEST(IpcScheme, BodiesAreReadOnlyForAdmittedCalls) {
  // Wrong keys are dropped whatever the content type. A missing key gets an answer. A multipart
  // type is answered with its content-type text even under a wrong key, because that check comes
  // first, and its body is still not read. An admitted call with a broken JSON body reads it and
  // returns the parser's text.
  struct Case {
    const char* what;
    std::string command;
    std::optional<std::string> key;
    std::string content_type;
    std::string body;
    bool read;
    std::optional<std::string> answer;  // nothing: dropped
  };
  const std::string json = "application/json";
  const std::string bytes = "application/octet-stream";
  const std::vector<Case> cases = {
      {"refused, body that doesn't parse", "get_secure_auth_token", kKey, json, "[1,2", false,
       R"("Command get_secure_auth_token not allowed by ACL")"},
      {"refused", "get_secure_auth_token", kKey, json, R"({"token":5})", false,
       R"("Command get_secure_auth_token not allowed by ACL")"},
      {"wrong key", "get_desktop_app_info", "x", json, "{}", false, std::nullopt},
      {"wrong key, bytes", "get_desktop_app_info", "x", bytes, "{}", false, std::nullopt},
      {"no key", "get_desktop_app_info", std::nullopt, bytes, "{}", false, "missing Kesta-Invoke-Key header"},
      {"wrong key, a form's content type", "get_desktop_app_info", "x", "multipart/form-data; boundary=b",
       "--b--", false, "content type multipart/form-data is not implemented"},
      {"admitted", "get_desktop_app_info", kKey, json, "{}", true,
       R"({"platform":"linux","version":"0.17.3"})"},
      {"admitted, body that doesn't parse", "get_desktop_app_info", kKey, json, "[1,2", true,
       "EOF while parsing a list at line 1 column 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BridgeFixture fixture;
    auto request = BridgeFixture::post(c.command);
    set_header(request, "Kesta-Invoke-Key", c.key);
    set_header(request, "Content-Type", c.content_type);
    bool read = false;
    // The body is produced lazily, and read records whether the bridge asked for it.
    request.body = IpcRequestBody([&read, body = c.body] {
      read = true;
      return body;
    });
    ::testing::internal::CaptureStderr();
    // Captured so that wrong-key diagnostics stay out of the test output.
    auto record = fixture.send(std::move(request));
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(record.dropped, !c.answer);
    ASSERT_EQ(record.answer.has_value(), c.answer.has_value());
    if (c.answer) {
      EXPECT_EQ(record.answer->body, *c.answer);
    }
  }
}

TEST(IpcScheme, WrongInvokeKeyIsDroppedWithoutAnswerOrKeyInDiagnostics) {
  // The wrong keys are one character changed, one character short, one character longer than the
  // real key, and empty.
  const std::vector<std::string> wrong = {"abcdefghij012345678X", "abcdefghij012345678", kKey + "0", ""};
  for (const std::string& key : wrong) {
    BridgeFixture fixture;
    auto request = BridgeFixture::post("get_desktop_app_info");
    set_header(request, "Kesta-Invoke-Key", key);
    ::testing::internal::CaptureStderr();
    // A dropped request must dispatch nothing and push no script to any web view.
    auto record = fixture.send(request);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(record.answer);
    EXPECT_TRUE(record.dropped);
    EXPECT_TRUE(fixture.dispatched.empty());
    EXPECT_TRUE(fixture.web_views.document_scripts.empty());
    // At most one diagnostic line per drop, and it contains neither the first eight characters of
    // the real key nor the key that was sent.
    EXPECT_LE(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1);
    EXPECT_EQ(diagnostics.find(kKey.substr(0, 8)), std::string::npos);
    if (!key.empty()) {
      EXPECT_EQ(diagnostics.find(key), std::string::npos);
    }
  }
}

TEST(IpcScheme, OneWrongKeyLinePerDocument) {
  BridgeFixture fixture;
  auto wrong = BridgeFixture::post("get_desktop_app_info");
  set_header(wrong, "Kesta-Invoke-Key", "wrong");
  // A copy that differs only in its labels, so it counts as another document.
  auto splash = wrong;
  splash.labels = {"splash", "splash"};
  const auto lines_for = [&](const std::vector<IpcRequest>& requests) {
    ::testing::internal::CaptureStderr();
    for (const auto& request : requests) EXPECT_TRUE(fixture.send(request).dropped);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    return std::count(diagnostics.begin(), diagnostics.end(), '\n');
  };
  // Five wrong requests from two documents give two lines, one per document. A repeat from main
  // then gives none.
  EXPECT_EQ(lines_for({wrong, wrong, wrong, splash, splash}), 2);
  EXPECT_EQ(lines_for({wrong}), 0);
  // Marking main's document as started again lets main report once more, while splash, which was
  // not restarted, stays silent.
  fixture.bridge.document_started("main");
  EXPECT_EQ(lines_for({wrong, wrong, splash}), 1);
}

}  // namespace
}  // namespace lintavel::testing
