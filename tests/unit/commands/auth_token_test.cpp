/*
 * Tests the get, set and delete auth token commands against a fake credential store and a token
 * file in the application folder. Get asks the store first and falls back to the file, where
 * content made only of white space counts as no token and invalid UTF-8 is an error. Set stores
 * the secret and then removes the file, and delete erases the store entry and then the file. Store
 * failures are ignored by get and delete but reported by set, while file-system failures come back
 * as their OS error text. The last test checks the message for each credential error kind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/commands/auth_token.hpp"
#include "shell/commands/credential_error_text.hpp"
#include "support/headless_fixture.hpp"
#include "support/read_only_mount.hpp"

namespace lintavel {
namespace {

namespace fs = std::filesystem;
using Operation = FakeCredentialStore::Operation;

// The store entry the commands use; stored() reads this same pair.
constexpr const char* service = "ir.lintavel.desk.auth";
constexpr const char* user = "access_token";

class AuthTokenTest : public testing_support::HeadlessCommandTest {
 protected:
  fs::path token_file() const { return app_folder() / "auth_token"; }
  void write_token_file(const std::string& bytes) const {
    fs::create_directories(app_folder());
    std::ofstream(token_file(), std::ios::binary) << bytes;
  }
  // Reads the fake store directly, not through a command, to see what set and delete left behind.
  std::optional<std::string> stored() const { return shell_->credentials().secret(service, user); }
};

TEST_F(AuthTokenTest, SetGetDeleteThroughTheStore) {
  // With nothing in the store and no token file, get answers null.
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), "ok null");
  EXPECT_TRUE(fs::is_directory(app_folder()));  // looked for the file, so the folder now exists

  // Quotes and non-ASCII text are stored unchanged and escaped again in the JSON reply.
  EXPECT_EQ(dispatch("set_secure_auth_token", R"({"token":"abc \"q\" توکن"})"), "ok null");
  EXPECT_EQ(stored(), "abc \"q\" توکن");
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), R"(ok "abc \"q\" توکن")");

  EXPECT_EQ(dispatch("delete_secure_auth_token", "{}"), "ok null");
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), "ok null");
  EXPECT_EQ(dispatch("delete_secure_auth_token", "{}"), "ok null");  // nothing left: still null
}

TEST_F(AuthTokenTest, StoredSecretIsRepliedUnchangedEvenWhenBlank) {
  // The blank rule does not apply to the store: even an empty or all-white-space secret is
  // returned as it is.
  for (const std::string secret : {"", "  \r\n", " padded "}) {
    shell_->credentials().put_secret(service, user, secret);
    std::string expected;
    // append_json_string yields the JSON-escaped form the reply must carry.
    append_json_string(secret, expected);
    EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), "ok " + expected);
  }
}

TEST_F(AuthTokenTest, TokenFileIsTheFallbackWithItsBlankRule) {
  struct Case {
    std::string content;
    std::string reply;
  };
  // File content comes back unchanged, including its spaces and line ends; only content that is
  // empty or entirely white space, U+3000 included, gives null.
  const Case cases[] = {
      {"tok\r\n", R"(ok "tok\r\n")"},
      {"  tok  ", R"(ok "  tok  ")"},
      {"", "ok null"},
      {" \r\n\t \xE3\x80\x80", "ok null"},
      {"\xE2\x80\x8B", R"(ok "​")"},  // U+200B is not white space
      {std::string("tok\xff", 4), "error stream did not contain valid UTF-8"},
  };
  // The store is empty here, so each reply comes from the file just written.
  for (const auto& c : cases) {
    write_token_file(c.content);
    EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), c.reply) << testing::PrintToString(c.content);
  }
}

TEST_F(AuthTokenTest, StoreWinsOverFileAndSetRemovesTheFile) {
  write_token_file("old");
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), R"(ok "old")");
  // Once the store holds a secret, it wins over the file.
  shell_->credentials().put_secret(service, user, "new");
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), R"(ok "new")");

  EXPECT_EQ(dispatch("set_secure_auth_token", R"({"token":"newer"})"), "ok null");
  // Set removes the file after storing, so the old token cannot resurface.
  EXPECT_FALSE(fs::exists(token_file()));
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), R"(ok "newer")");
}

TEST_F(AuthTokenTest, CredentialFailuresOfGetAndDeleteAreIgnored) {
  write_token_file("from-file");
  const CredentialError broken{CredentialErrorKind::platform_failure, "bus gone", {}, 0};
  // An open failure makes get fall back to the file instead of reporting the error.
  shell_->credentials().fail(Operation::open, broken);
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), R"(ok "from-file")");
  // Passing nullopt clears the injected failure for that operation.
  shell_->credentials().fail(Operation::open, std::nullopt);

  shell_->credentials().put_secret(service, user, "kept");
  // A load failure also hides the stored secret, and the file answers.
  shell_->credentials().fail(Operation::load, broken);
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), R"(ok "from-file")");
  shell_->credentials().fail(Operation::load, std::nullopt);

  // An erase failure is dropped: delete still removes the file and answers null, and the secret
  // stays in the store.
  shell_->credentials().fail(Operation::erase, broken);
  EXPECT_EQ(dispatch("delete_secure_auth_token", "{}"), "ok null");
  EXPECT_FALSE(fs::exists(token_file()));
  EXPECT_EQ(stored(), "kept");
}

TEST_F(AuthTokenTest, SetReportsStoreFailuresAndLeavesTheFile) {
  write_token_file("old");
  shell_->credentials().fail(Operation::open,
                             CredentialError{CredentialErrorKind::no_storage_access, "locked", {}, 0});
  // Open fails, so set stops before any store call and replies with the no_storage_access message.
  EXPECT_EQ(dispatch("set_secure_auth_token", R"({"token":"t"})"),
            "error Couldn't access platform secure storage: locked");
  EXPECT_EQ(shell_->credentials().calls(Operation::store), 0);
  shell_->credentials().fail(Operation::open, std::nullopt);

  shell_->credentials().fail(Operation::store,
                             CredentialError{CredentialErrorKind::platform_failure, "denied", {}, 0});
  EXPECT_EQ(dispatch("set_secure_auth_token", R"({"token":"t"})"),
            "error Platform secure storage failure: denied");
  // A failing store leaves the old file in place and no secret behind.
  EXPECT_TRUE(fs::exists(token_file()));
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(AuthTokenTest, TokenPathThatIsAFolder) {
  fs::create_directories(token_file());
  // Unreadable file: the file-system error, not null.
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), "error Is a directory (os error 21)");
  // Cannot be removed: set still stores and answers null; delete erases and reports the error.
  EXPECT_EQ(dispatch("set_secure_auth_token", R"({"token":"t"})"), "ok null");
  // Set stores first, then ignores its failure to remove the directory at the file's path.
  EXPECT_EQ(stored(), "t");
  // Delete erases the secret first, then reports the removal error.
  EXPECT_EQ(dispatch("delete_secure_auth_token", "{}"), "error Is a directory (os error 21)");
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_TRUE(fs::is_directory(token_file()));
}

TEST_F(AuthTokenTest, FolderThatCannotBeMadeIsReported) {
  // A plain file where the application's folder belongs.
  fs::remove_all(app_folder());
  std::ofstream(app_folder()) << "x";
  shell_->credentials().put_secret(service, user, "t");
  EXPECT_EQ(dispatch("get_secure_auth_token", "{}"), R"(ok "t")");  // the store answers first
  const auto deleted = dispatch("delete_secure_auth_token", "{}");
  // Only the "error " prefix and an OS error code are checked, since the exact code differs
  // between systems.
  EXPECT_EQ(deleted.rfind("error ", 0), 0u) << deleted;
  EXPECT_NE(deleted.find("(os error "), std::string::npos) << deleted;
  EXPECT_EQ(stored(), std::nullopt);
  const auto got = dispatch("get_secure_auth_token", "{}");
  // With the store now empty, get reaches the file path and meets the same error as delete.
  EXPECT_EQ(got, deleted);
}

// A read-only data folder: with no token file there is nothing to delete, so the delete succeeds; a
// file that cannot be removed is still reported.
TEST_F(AuthTokenTest, DeleteOnAReadOnlyDataFolder) {
  fs::create_directories(app_folder());
  // Inside the read-only mount: store a secret, delete, note whether the secret went, then delete
  // again.
  const auto delete_twice = [this] {
    shell_->credentials().put_secret(service, user, "t");
    std::string replies = dispatch("delete_secure_auth_token", "{}");
    replies += stored() ? ", secret kept" : ", secret erased";
    return replies + "; " + dispatch("delete_secure_auth_token", "{}");
  };
  const auto without_file = test_support::on_read_only_mount(app_folder(), delete_twice);
  if (!without_file) GTEST_SKIP() << "this machine lets no test make a read-only mount";
  // With no file, both deletes succeed and the secret is erased.
  EXPECT_EQ(*without_file, "ok null, secret erased; ok null");

  write_token_file("old");
  // With a file, each delete still erases the secret but reports the read-only error for the file,
  // which stays.
  EXPECT_EQ(test_support::on_read_only_mount(app_folder(), delete_twice),
            "error Read-only file system (os error 30), secret erased; "
            "error Read-only file system (os error 30)");
  EXPECT_TRUE(fs::exists(token_file()));
}

// Each CredentialError kind gets its own message; fields a kind does not use are left empty or
// zero.
TEST(CredentialErrorText, SevenKinds) {
  struct Case {
    CredentialError error;
    std::string text;
  };
  const Case cases[] = {
      {{CredentialErrorKind::platform_failure, "boom", {}, 0}, "Platform secure storage failure: boom"},
      {{CredentialErrorKind::no_storage_access, "locked", {}, 0},
       "Couldn't access platform secure storage: locked"},
      {{CredentialErrorKind::no_entry, {}, {}, 0}, "No matching entry found in secure storage"},
      {{CredentialErrorKind::bad_encoding, {}, {}, 0}, "Data is not UTF-8 encoded"},
      {{CredentialErrorKind::too_long, {}, "service", 32767},
       "Attribute 'service' is longer than platform limit of 32767 chars"},
      {{CredentialErrorKind::invalid, "empty", "user", 0}, "Attribute user is invalid: empty"},
      {{CredentialErrorKind::ambiguous, "[a, b]", {}, 2}, "Entry is matched by 2 credentials: [a, b]"},
  };
  for (const auto& c : cases) EXPECT_EQ(credential_error_text(c.error), c.text);
}

}  // namespace
}  // namespace lintavel
