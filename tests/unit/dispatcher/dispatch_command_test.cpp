/*
 * Drives dispatch through the headless command fixture and checks its reply strings: "ok" followed
 * by a JSON result, "error" followed by a text, or "unhandled" for names outside the command
 * table. Arguments arrive as JSON text or, when absent, as a byte payload. The tests cover the
 * app-info reply, how argument faults are worded and in what order, that faulty or foreign calls
 * run no command body, the trust rule and NUL handling for update links, and that notification
 * texts reach the fake desktop layer byte for byte.
 */
#include "shell/dispatcher/dispatch_command.hpp"

#include <gtest/gtest.h>

#include "base/semver/semver.hpp"
#include "config/context/built_in_context.hpp"
#include "support/headless_fixture.hpp"

namespace lintavel {
namespace {

using DispatchTest = testing_support::HeadlessCommandTest;

TEST_F(DispatchTest, AppInfoIsPlatformThenVersion) {
  EXPECT_EQ(dispatch("get_desktop_app_info", "{}"), R"(ok {"platform":"linux","version":"0.17.3"})");
  // A byte payload gets the same reply as an empty object, since this command reads no keyed
  // argument.
  EXPECT_EQ(dispatch("get_desktop_app_info", std::nullopt), R"(ok {"platform":"linux","version":"0.17.3"})");
}

// With the configuration the shell keeps: its package version is the one reported.
class DispatchWithContextTest : public testing_support::HeadlessCommandTest {
 protected:
  // Builds the context from the embedded asset record and replaces its package version with one
  // that has both prerelease and build parts. It then registers the context as a pointer to const
  // before the shell is built.
  void prepare(ShellBuilder& builder) override {
    auto context = std::make_shared<BuiltInContext>(
        make_built_in_context(embedded_asset_record(), "https://app.lintavel.ir").value());
    context->package.semver = parse_version("1.2.3-beta.1+build.5").value();
    manage_state(builder, std::shared_ptr<const BuiltInContext>(std::move(context)));
  }
};

TEST_F(DispatchWithContextTest, AppInfoReadsThePackageVersionOfTheConfiguration) {
  // The whole version text, prerelease and build metadata included, appears in the reply instead
  // of 0.17.3.
  EXPECT_EQ(dispatch("get_desktop_app_info", "{}"),
            R"(ok {"platform":"linux","version":"1.2.3-beta.1+build.5"})");
}

TEST_F(DispatchTest, ForeignNamesAreLeftToTheBridgeUntouched) {
  for (const char* name : {"Get_desktop_app_info", "get_desktop_app_info ", "show_desktop_notification_",
                           "plugin:notification|notify", "", "set_secure_auth_tokens"}) {
    // The payload carries every key the real commands read, so an "unhandled" reply cannot come
    // from an argument fault.
    EXPECT_EQ(dispatch(name, R"({"title":"t","body":"b","token":"x","url":"https://lintavel.ir/"})"),
              "unhandled")
        << name;
  }
  // Nothing reached the notification layer, the address opener or the credential store.
  EXPECT_TRUE(shell_->notifications()->posted().empty());
  EXPECT_TRUE(shell_->opened_addresses().empty());
  EXPECT_EQ(shell_->credentials().calls(FakeCredentialStore::Operation::open), 0);
}

// Keys are checked one at a time in the order the command reads them, and the first fault ends the
// call. For example, {"title":1,"body":2} reports title, while {"title":"t"} reports the missing
// body. Each fault is wrapped with the key and command name. Key names are case-sensitive, a
// top-level array or string counts as a missing key, and a byte payload gets its own wording.
TEST_F(DispatchTest, ArgumentFailuresInReadingOrder) {
  struct Case {
    const char* command;
    std::optional<std::string> args;  // nothing: a byte payload
    std::string reply;
  };
  const Case cases[] = {
      {"open_desktop_update_url", "{}",
       "error invalid args `url` for command `open_desktop_update_url`: command open_desktop_update_url "
       "missing "
       "required key url"},
      {"open_desktop_update_url", R"({"url":null})",
       "error invalid args `url` for command `open_desktop_update_url`: invalid type: null, expected a "
       "string"},
      {"open_desktop_update_url", R"({"url":5})",
       "error invalid args `url` for command `open_desktop_update_url`: invalid type: integer `5`, expected "
       "a "
       "string"},
      {"open_desktop_update_url", R"({"url":-5})",
       "error invalid args `url` for command `open_desktop_update_url`: invalid type: integer `-5`, expected "
       "a "
       "string"},
      {"open_desktop_update_url", R"({"url":1.5})",
       "error invalid args `url` for command `open_desktop_update_url`: invalid type: floating point `1.5`, "
       "expected a string"},
      {"open_desktop_update_url", R"({"url":true})",
       "error invalid args `url` for command `open_desktop_update_url`: invalid type: boolean `true`, "
       "expected a "
       "string"},
      {"open_desktop_update_url", R"({"url":["https://lintavel.ir/"]})",
       "error invalid args `url` for command `open_desktop_update_url`: invalid type: sequence, expected a "
       "string"},
      {"open_desktop_update_url", R"({"url":{}})",
       "error invalid args `url` for command `open_desktop_update_url`: invalid type: map, expected a "
       "string"},
      {"open_desktop_update_url", R"({"URL":"https://lintavel.ir/"})",
       "error invalid args `url` for command `open_desktop_update_url`: command open_desktop_update_url "
       "missing "
       "required key url"},
      {"open_desktop_update_url", std::nullopt,
       "error invalid args `url` for command `open_desktop_update_url`: command open_desktop_update_url "
       "expected a "
       "value for key url but the IPC call used a bytes payload"},
      {"show_desktop_notification", "{}",
       "error invalid args `title` for command `show_desktop_notification`: command "
       "show_desktop_notification "
       "missing required key title"},
      {"show_desktop_notification", R"({"title":"t"})",
       "error invalid args `body` for command `show_desktop_notification`: command show_desktop_notification "
       "missing required key body"},
      {"show_desktop_notification", R"({"title":1,"body":2})",
       "error invalid args `title` for command `show_desktop_notification`: invalid type: integer `1`, "
       "expected a "
       "string"},
      {"show_desktop_notification", R"(["t","b"])",
       "error invalid args `title` for command `show_desktop_notification`: command "
       "show_desktop_notification "
       "missing required key title"},
      {"show_desktop_notification", std::nullopt,
       "error invalid args `title` for command `show_desktop_notification`: command "
       "show_desktop_notification "
       "expected a value for key title but the IPC call used a bytes payload"},
      {"set_secure_auth_token", R"({"token":null})",
       "error invalid args `token` for command `set_secure_auth_token`: invalid type: null, expected a "
       "string"},
      {"set_secure_auth_token", R"("token")",
       "error invalid args `token` for command `set_secure_auth_token`: command set_secure_auth_token "
       "missing "
       "required key token"},
      {"set_secure_auth_token", std::nullopt,
       "error invalid args `token` for command `set_secure_auth_token`: command set_secure_auth_token "
       "expected a "
       "value for key token but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dispatch(c.command, c.args), c.reply) << c.command << " " << c.args.value_or("<bytes>");
  }
  // No body ran.
  EXPECT_TRUE(shell_->notifications()->posted().empty());
  EXPECT_TRUE(shell_->opened_addresses().empty());
  // A zero count of open calls shows that every argument fault stopped the call before the
  // credential store was reached.
  EXPECT_EQ(shell_->credentials().calls(FakeCredentialStore::Operation::open), 0);
}

// These two commands read no keyed argument, so a byte payload goes through with null as the
// result.
TEST_F(DispatchTest, CommandsWithoutKeyedArgumentsAcceptBytePayloads) {
  EXPECT_EQ(dispatch("get_secure_auth_token", std::nullopt), "ok null");
  EXPECT_EQ(dispatch("delete_secure_auth_token", std::nullopt), "ok null");
}

TEST_F(DispatchTest, ExtraMembersAreIgnored) {
  // Unknown members of any shape are skipped, and key order does not matter: body comes before
  // title here.
  EXPECT_EQ(dispatch("show_desktop_notification", R"({"body":"b","extra":[1,{}],"title":"t","zz":null})"),
            "ok null");
  // A platform sent by the caller cannot change the reported one.
  EXPECT_EQ(dispatch("get_desktop_app_info", R"({"platform":"windows"})"),
            R"(ok {"platform":"linux","version":"0.17.3"})");
}

TEST_F(DispatchTest, UpdateLinkOpensTrustedAddressesWhole) {
  // Spaces, quotes and shell characters must reach the opener unchanged; append_json_string
  // escapes the address into the JSON argument.
  const std::string tricky = R"(https://download.lintavel.ir/a b&c="d" 'e' ^<f>|;$(g))";
  std::string args = R"({"url":)";
  append_json_string(tricky, args);
  args += "}";
  EXPECT_EQ(dispatch("open_desktop_update_url", args), "ok null");
  EXPECT_EQ(dispatch("open_desktop_update_url", R"({"url":"https://lintavel.ir/"})"), "ok null");
  // Refused in turn: the bare host without a trailing slash, plain http, an upper-case scheme, the
  // trusted address placed in the path of another host, another host, and the empty string. The
  // forms accepted in this test are the trusted host or a subdomain, followed by "/".
  for (const char* refused : {"https://lintavel.ir", "http://lintavel.ir/", "HTTPS://lintavel.ir/",
                              "https://evil.example/https://lintavel.ir/", "https://x", ""}) {
    std::string refused_args = R"({"url":)";
    append_json_string(refused, refused_args);
    refused_args += "}";
    EXPECT_EQ(dispatch("open_desktop_update_url", refused_args), "error desktop_update_url_is_not_trusted")
        << refused;
  }
  // Only the two trusted addresses were opened, in call order, and the tricky one arrived byte for
  // byte.
  EXPECT_EQ(shell_->opened_addresses(), (std::vector<std::string>{tricky, "https://lintavel.ir/"}));

  // An address with a NUL would reach the browser cut short at it, so it is not opened at all.
  EXPECT_EQ(dispatch("open_desktop_update_url", R"({"url":"https://lintavel.ir/\u0000@evil.com"})"),
            "error the address contains a NUL character and cannot be opened whole");
  // With the NUL after a foreign host, the trust refusal comes back instead of the NUL error, so
  // the trust check runs first.
  EXPECT_EQ(dispatch("open_desktop_update_url", R"({"url":"https://evil.com/\u0000https://lintavel.ir/"})"),
            "error desktop_update_url_is_not_trusted");
  // Neither address containing a NUL was opened.
  EXPECT_EQ(shell_->opened_addresses().size(), 2u);

  // Once the fake opener fails, its text is passed through after "error", even for a trusted
  // address.
  shell_->fail_open_web_address("Operation not supported");
  EXPECT_EQ(dispatch("open_desktop_update_url", R"({"url":"https://www.lintavel.ir/x"})"),
            "error Operation not supported");
}

TEST_F(DispatchTest, NotificationsArePostedSilentlyWithTheGivenTexts) {
  // An empty title and body are accepted.
  EXPECT_EQ(dispatch("show_desktop_notification", R"({"title":"","body":""})"), "ok null");
  EXPECT_EQ(dispatch("show_desktop_notification", R"({"title":"یادآوری <b>&","body":"خط ۱\nخط ۲"})"),
            "ok null");
  // Whole up to the desktop layer, which shows a NUL as U+FFFD.
  EXPECT_EQ(dispatch("show_desktop_notification", R"({"title":"ab\u0000cd","body":"\u0000"})"), "ok null");
  const auto posted = shell_->notifications()->posted();
  ASSERT_EQ(posted.size(), 3u);
  // Built with an explicit length of 5, because a plain literal would end at the NUL.
  EXPECT_EQ(posted[2].title, std::string("ab\0cd", 5));
  EXPECT_EQ(posted[2].body, std::string(1, '\0'));
  // posted keeps posting order: the empty pair first, then the Persian texts, with their markup
  // characters and newline left as sent.
  EXPECT_EQ(posted[0].title, "");
  EXPECT_EQ(posted[0].body, "");
  EXPECT_EQ(posted[1].title, "یادآوری <b>&");
  EXPECT_EQ(posted[1].body, "خط ۱\nخط ۲");
  // Each request carries the sound name "Ping".
  for (const auto& request : posted) EXPECT_EQ(request.sound_name, "Ping");

  shell_->notifications()->fail_with("cannot post");
  // A failure of the notification layer is passed through as the error text.
  EXPECT_EQ(dispatch("show_desktop_notification", R"({"title":"t","body":"b"})"), "error cannot post");
}

}  // namespace
}  // namespace lintavel
