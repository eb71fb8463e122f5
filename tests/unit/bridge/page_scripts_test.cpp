/*
 * Tests the invoke key, the marker-based script renderer and the list of bridge scripts each web
 * view gets. Z85 encoding must work on whole 4-byte groups, and each generated key must be 20
 * characters long, contain no quotes or backslashes, differ on every call and match only its exact
 * text. PageBridgeScripts::scripts_for must return six scripts per label, with the label written
 * into the fourth and the key present only in the third, which is the same for every label. The
 * last test writes the rendered scripts, a listen script, an emit script and the rendered core
 * script to a JSON fixture and runs them under node, passing only on exit status 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/json/json.hpp"
#include "base/z85/z85.hpp"
#include "shell/bridge/families/event_family.hpp"
#include "shell/bridge/invoke_key.hpp"
#include "shell/bridge/page_scripts.hpp"
#include "shell/bridge/script_render.hpp"

namespace lintavel::bridge_sources {
// Raw script sources: the second page script must equal base_script unchanged, and the node test
// renders core_script itself with its two template values.
extern const std::string_view base_script;
extern const std::string_view core_script;
}  // namespace lintavel::bridge_sources

namespace lintavel {
namespace {

TEST(InvokeKey, Z85AndSecureRandomKey) {
  const std::array<std::uint8_t, 8> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  // Z85 turns each 4 input bytes into 5 characters, so these 8 bytes give the 10-character text.
  EXPECT_EQ(encode_z85(std::as_bytes(std::span(hello))).value(), "HelloWorld");
  // Three bytes are not a multiple of 4, so the encoder returns this error text and does not pad.
  EXPECT_EQ(encode_z85(std::as_bytes(std::span(hello).first(3))).error(),
            "z85 input length must be a multiple of 4");

  auto first = make_invoke_key();
  auto second = make_invoke_key();
  ASSERT_TRUE(first && second);
  const std::string& text = first->script_text();
  EXPECT_EQ(text.size(), 20u);
  // Having no quote or backslash lets the key sit inside a script string literal without escaping.
  EXPECT_EQ(text.find_first_of("\"'\\"), std::string::npos);
  EXPECT_NE(text, second->script_text());
  EXPECT_TRUE(first->matches(text));
  EXPECT_FALSE(first->matches(second->script_text()));
  // A prefix and a longer text must both fail, so matches compares the whole text and not just a
  // prefix.
  EXPECT_FALSE(first->matches(text.substr(0, 19)));
  EXPECT_FALSE(first->matches(text + "x"));
}

TEST(ScriptRender, MarkersTakeJsonLiteralsAndRawText) {
  const std::array values{template_value("name", "\"a\\\"b\""), raw_value("body", "f();"),
                          template_value("n", "1")};
  // Template values are pasted exactly as given, already JSON literals, while raw values are
  // pasted as plain text; the two adjacent __TEMPLATE_n__ markers both resolve, giving 11.
  EXPECT_EQ(render_bridge_script("x = __TEMPLATE_name__; __RAW_body__ __TEMPLATE_n____TEMPLATE_n__", values),
            "x = \"a\\\"b\"; f(); 11");
  // Page globals and markers without a value stay as they are.
  EXPECT_EQ(
      render_bridge_script("__KESTA_INTERNALS__ __TEMPLATE_other__ __RAW_name__ __TEMPLATE_name", values),
      "__KESTA_INTERNALS__ __TEMPLATE_other__ __RAW_name__ __TEMPLATE_name");
}

TEST(PageScripts, OrderLabelsAndWhereTheKeyIs) {
  // A fixed key, so its text can be searched for in the rendered scripts.
  const InvokeKey key = InvokeKey::from_text_for_testing("0123456789abcdefghij");
  PageBridgeScripts scripts(key, {});
  const auto main = scripts.scripts_for({"main", "main"});
  const auto splash = scripts.scripts_for({"splash", "splash"});
  // Script 0 sets up the host post global, script 1 is the base script unchanged, script 3 carries
  // the window and webview label, and script 5 is wrapped in a function.
  ASSERT_EQ(main.size(), 6u);
  EXPECT_NE(main[0].find("window[\"__KESTA_HOST_POST__\"]"), std::string::npos);
  EXPECT_EQ(main[1], bridge_sources::base_script);
  EXPECT_NE(main[3].find("currentWindow: { label: \"main\" }"), std::string::npos);
  EXPECT_NE(splash[3].find("currentWebview: { label: \"splash\" }"), std::string::npos);
  EXPECT_TRUE(main[5].starts_with("(function () { "));
  for (std::size_t i = 0; i < main.size(); ++i) {
    EXPECT_EQ(main[i].find("__TEMPLATE_"), std::string::npos) << i;
    EXPECT_EQ(main[i].find("__RAW_"), std::string::npos) << i;
    // The key text must appear in script 2 and nowhere else, and no script may keep an unfilled
    // marker.
    EXPECT_EQ(main[i].find(key.script_text()) != std::string::npos, i == 2) << i;
  }
  // Script 2 does not depend on the label, so main and splash get identical text.
  EXPECT_EQ(main[2], splash[2]);
}

// Runs the rendered scripts in a fake page under node (see page_scripts_test.js).
TEST(PageScripts, BehaveInAPage) {
  const std::string node = LINTAVEL_NODE;
  // LINTAVEL_NODE is empty when no node was found, so the test is skipped instead of failing.
  if (node.empty()) GTEST_SKIP() << "node is not installed";
  const InvokeKey key = InvokeKey::from_text_for_testing("0123456789abcdefghij");
  PageBridgeScripts scripts(key, {});
  JsonArray rendered;
  for (std::string& script : scripts.scripts_for({"main", "main"})) rendered.emplace_back(std::move(script));

  // A non-ASCII event name is passed through both the listen script and the emit script.
  const std::string event = "یادآور:due";
  const std::uint32_t listener_id = 77;
  JsonObject fixture;
  fixture.insert_or_assign("scripts", JsonValue(std::move(rendered)));
  fixture.insert_or_assign("key", JsonValue(key.script_text()));
  fixture.insert_or_assign("label", JsonValue("main"));
  fixture.insert_or_assign("event", JsonValue(event));
  fixture.insert_or_assign("listenerId", JsonValue(listener_id));
  std::string listen = listen_script(event, listener_id, EventTarget{}, 1);
  // 12 is the length of "handlerId: 1"; that text is swapped for the __HANDLER__ placeholder.
  listen.replace(listen.find("handlerId: 1"), 12, "handlerId: __HANDLER__");
  fixture.insert_or_assign("listen", JsonValue(listen));
  // The emit targets two listener ids: 77, the one listened to, and 78.
  fixture.insert_or_assign("emit", JsonValue(emit_event_script(event, R"({"n":1})", {listener_id, 78})));
  const std::array core_values{template_value("os_name", "\"linux\""),
                               template_value("protocol_scheme", "\"http\"")};
  fixture.insert_or_assign("core", JsonValue(render_bridge_script(bridge_sources::core_script, core_values)));

  // The process id in the file name keeps concurrent test processes from writing the same fixture.
  const auto path = std::filesystem::temp_directory_path() /
                    ("bridge_page_scripts_" + std::to_string(::getpid()) + ".json");
  std::ofstream(path) << to_compact_json(JsonValue(std::move(fixture)));
  const std::string command = node + " " + LINTAVEL_PAGE_SCRIPTS_TEST_JS + " " + path.string();
  const int status = std::system(command.c_str());
  // The fixture is removed before the status is checked, so a failing run does not leave it
  // behind.
  std::filesystem::remove(path);
  EXPECT_EQ(status, 0) << command;
}

}  // namespace
}  // namespace lintavel
