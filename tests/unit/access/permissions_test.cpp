/*
 * Checks the built-in permission catalogue against a fixed picture of its manifests: which keys
 * exist and in what order, how many permissions and default-set members each holds, the exact
 * contents of the application manifest, and the rule that command manifests pair an allow- and a
 * deny- permission for each command. One catalogue, built on first use, is shared by every test.
 * The manifest helper turns a missing key into an exception, so a wrong key stops the test instead
 * of dereferencing null. The last test exercises insert_permission on a fresh manifest and does
 * not use the catalogue.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/permissions/built_in_permissions.hpp"

namespace lintavel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A function-local static, so make_permission_catalogue runs once per test process and every test
// reads the same object; the language makes its initialisation thread-safe.
const PermissionCatalogue& catalogue() {
  static const PermissionCatalogue built = make_permission_catalogue();
  return built;
}

// Throwing std::logic_error fails the calling test with the missing key in the message, so callers
// can use the returned reference without a null check.
const PermissionManifest& manifest(std::string_view key) {
  const PermissionManifest* found = catalogue().find_manifest(key);
  if (found == nullptr) throw std::logic_error("no manifest " + std::string(key));
  return *found;
}

// Collects keys in the map's own iteration order, so comparing the result with an expected vector
// also checks ordering; it works for any map whose key converts to std::string.
std::vector<std::string> keys_of(const auto& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

TEST(PermissionCatalogue, ManifestsInByteOrderWithTheirCounts) {
  struct Row {
    std::string_view key;
    std::size_t permissions;
    std::size_t default_members;  // 0: no default set
  };
  // Rows are listed in byte order: "__app-acl__" comes first because '_' (0x5F) sorts before 'c'
  // (0x63), and "core" precedes "core:app" because it is a prefix of it.
  const Row rows[] = {
      {"__app-acl__", 2, 0},    {"core", 0, 9},          {"core:app", 30, 8},      {"core:event", 8, 4},
      {"core:image", 10, 5},    {"core:menu", 44, 22},   {"core:path", 16, 8},     {"core:resources", 2, 1},
      {"core:tray", 24, 12},    {"core:webview", 36, 4}, {"core:window", 156, 28}, {"log", 2, 1},
      {"notification", 32, 16},
  };
  std::vector<std::string> expected_keys;
  std::size_t total = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    expected_keys.emplace_back(row.key);
    const PermissionManifest& m = manifest(row.key);
    EXPECT_EQ(m.permissions.size(), row.permissions);
    total += m.permissions.size();
    EXPECT_TRUE(m.permission_sets.empty());
    EXPECT_FALSE(m.global_scope_schema.has_value());
    // A zero count means the manifest must have no default set at all, so the default-set checks
    // below are skipped.
    if (row.default_members == 0) {
      EXPECT_FALSE(m.default_set.has_value());
      continue;
    }
    // ASSERT rather than EXPECT, because the next lines dereference default_set.
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    EXPECT_EQ(m.default_set->members.size(), row.default_members);
  }
  // The keys and their order must both match, so adding, dropping or reordering a manifest makes
  // this fail.
  EXPECT_EQ(keys_of(catalogue().manifests), expected_keys);
  // 2+0+30+8+10+44+16+2+24+36+156+2+32 = 362, the sum of the per-row counts above.
  EXPECT_EQ(total, 362u);
}

TEST(PermissionCatalogue, AppManifestHoldsTheTwoApplicationPermissions) {
  const PermissionManifest& app = manifest("__app-acl__");
  EXPECT_EQ(app.find_set("default"), nullptr);
  EXPECT_THAT(keys_of(app.permissions), ElementsAre("allow-desktop-updates", "allow-native-reminders"));

  // Whole Permission values are compared, so any optional field set on the real entry, such as a
  // description, breaks the equality.
  Permission updates;
  updates.identifier = "allow-desktop-updates";
  updates.allowed_commands = {"get_desktop_app_info", "open_desktop_update_url"};
  EXPECT_EQ(app.permissions.at("allow-desktop-updates"), updates);

  Permission reminders;
  reminders.identifier = "allow-native-reminders";
  reminders.allowed_commands = {"schedule_desktop_task_reminder",   "schedule_desktop_daily_reminder",
                                "cancel_desktop_reminder",          "save_desktop_task_reminder_config",
                                "get_desktop_task_reminder_config", "remove_desktop_task_reminder_config",
                                "show_desktop_notification"};
  EXPECT_EQ(app.permissions.at("allow-native-reminders"), reminders);
}

// Lookups are exact and case-sensitive, each manifest searches only its own permissions, and a
// trailing colon is not trimmed from a manifest key.
TEST(PermissionCatalogue, LookupsAreExactAndPerManifest) {
  EXPECT_NE(manifest("__app-acl__").find_permission("allow-desktop-updates"), nullptr);
  EXPECT_EQ(manifest("__app-acl__").find_permission("Allow-desktop-updates"), nullptr);
  EXPECT_EQ(manifest("__app-acl__").find_permission("allow-desktop-Updates"), nullptr);
  EXPECT_EQ(manifest("core").find_permission("allow-desktop-updates"), nullptr);
  EXPECT_EQ(catalogue().find_manifest("Core"), nullptr);
  EXPECT_EQ(catalogue().find_manifest("core:"), nullptr);
}

TEST(PermissionCatalogue, CoreOnlyRefersToTheNineCoreDefaultSets) {
  const PermissionManifest& core = manifest("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_EQ(core.find_permission("allow-close"), nullptr);
  // The order of the nine members is part of the expectation.
  EXPECT_THAT(core.default_set->members,
              ElementsAre("core:path:default", "core:event:default", "core:window:default",
                          "core:webview:default", "core:app:default", "core:image:default",
                          "core:resources:default", "core:menu:default", "core:tray:default"));
  for (const std::string& member : core.default_set->members) {
    // Drops the ":default" suffix. For example, "core:path:default" has 17 characters; removing 8
    // leaves "core:path", the manifest whose default set must exist.
    std::string_view key =
        std::string_view(member).substr(0, member.size() - std::string_view(":default").size());
    EXPECT_NE(manifest(key).find_set("default"), nullptr) << member;
  }
}

// Every command of a command manifest has exactly an "allow-" and a "deny-" permission naming it alone.
TEST(PermissionCatalogue, CommandManifestsFollowTheAllowDenyRule) {
  for (const auto& [key, m] : catalogue().manifests) {
    // These two are exempt: "__app-acl__" holds multi-command application permissions, and "core"
    // has no permissions, only a default set.
    if (key == "__app-acl__" || key == "core") continue;
    SCOPED_TRACE(key);
    std::vector<std::string> allowed, denied;
    for (const auto& [identifier, permission] : m.permissions) {
      EXPECT_EQ(identifier, permission.identifier);
      // A command permission carries only its identifier and one command list; every optional
      // field must be absent.
      EXPECT_FALSE(permission.description || permission.allowed_scope || permission.denied_scope ||
                   permission.platforms || permission.version);
      // The prefix decides which list must hold the single command and which must stay empty.
      const bool allows = identifier.starts_with("allow-");
      const auto& commands = allows ? permission.allowed_commands : permission.denied_commands;
      EXPECT_TRUE(allows ? permission.denied_commands.empty() : permission.allowed_commands.empty());
      ASSERT_EQ(commands.size(), 1u) << identifier;
      // The identifier must be the one the helper derives from the command. For example, "close"
      // gives "allow-close", and "set_as_windows_menu_for_nsapp" gives
      // "deny-set-as-windows-menu-for-nsapp".
      EXPECT_EQ(identifier,
                allows ? allow_permission_identifier(commands[0]) : deny_permission_identifier(commands[0]));
      (allows ? allowed : denied).push_back(commands[0]);
    }
    // The two command lists are compared element by element, so every command needs both an allow-
    // and a deny- permission, in the same order in both lists.
    EXPECT_EQ(allowed, denied);
    // Each default member must name a permission of this manifest that allows exactly one command,
    // so a deny- permission can never sit in a default set.
    for (const std::string& member : m.default_set->members) {
      const Permission* permission = m.find_permission(member);
      ASSERT_NE(permission, nullptr) << member;
      EXPECT_EQ(permission->allowed_commands.size(), 1u) << member;
    }
  }
}

TEST(PermissionCatalogue, ExamplesOfTheRule) {
  const PermissionManifest& resources = manifest("core:resources");
  EXPECT_THAT(keys_of(resources.permissions), ElementsAre("allow-close", "deny-close"));
  EXPECT_THAT(resources.permissions.at("allow-close").allowed_commands, ElementsAre("close"));
  EXPECT_THAT(resources.permissions.at("deny-close").denied_commands, ElementsAre("close"));
  EXPECT_THAT(resources.default_set->members, ElementsAre("allow-close"));

  EXPECT_THAT(manifest("core:menu").permissions.at("deny-set-as-windows-menu-for-nsapp").denied_commands,
              ElementsAre("set_as_windows_menu_for_nsapp"));
  // "allow-new" appears in three manifests, each naming the plain command "new", because
  // identifiers are looked up per manifest.
  for (std::string_view key : {"core:image", "core:menu", "core:tray"}) {
    EXPECT_THAT(manifest(key).permissions.at("allow-new").allowed_commands, ElementsAre("new")) << key;
  }
  const PermissionManifest& window = manifest("core:window");
  EXPECT_NE(window.find_permission("allow-close"), nullptr);
  EXPECT_THAT(window.default_set->members, ::testing::Not(::testing::Contains("allow-close")));
  EXPECT_THAT(keys_of(manifest("log").permissions), ElementsAre("allow-log", "deny-log"));
  EXPECT_THAT(manifest("notification").default_set->members.front(), "allow-is-permission-granted");
}

// Scans every command list and every default-set member of every manifest. Commands use
// underscores and identifiers use hyphens, so both spellings are searched.
TEST(PermissionCatalogue, NamesNoAccessTokenCommand) {
  for (const auto& [key, m] : catalogue().manifests) {
    for (const auto& [identifier, permission] : m.permissions) {
      for (const auto* list : {&permission.allowed_commands, &permission.denied_commands}) {
        for (const std::string& command : *list) {
          EXPECT_EQ(command.find("secure_auth_token"), std::string::npos) << key << " " << identifier;
        }
      }
    }
    if (m.default_set) {
      for (const std::string& member : m.default_set->members) {
        EXPECT_EQ(member.find("secure-auth-token"), std::string::npos) << key;
      }
    }
  }
}

// Works on an empty local manifest, so the shared catalogue is never changed.
TEST(PermissionManifest, InsertReplacesAndHandsBackTheOldEntry) {
  PermissionManifest m;
  Permission first;
  first.identifier = "allow-x";
  first.allowed_commands = {"x"};
  // The first insertion of a key returns no value.
  EXPECT_FALSE(m.insert_permission(first).has_value());
  Permission second = first;
  second.description = "";
  // Replacing an existing identifier hands back the previous entry, and the map still holds one
  // entry.
  auto replaced = m.insert_permission(second);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(*replaced, first);
  // Present-and-empty differs from absent.
  EXPECT_NE(m.permissions.at("allow-x"), first);
  EXPECT_EQ(m.permissions.size(), 1u);
}

}  // namespace
}  // namespace lintavel
