/*
 * Tests how granted permission references become command keys: the built-in default sets plus the
 * application's own permissions give the expected 117 keys, and identifiers map to keys by family.
 * Sets that refer to each other in a cycle still resolve, denying permissions fill the denied
 * list, and an unknown reference fails with a message naming it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/grants/grant_resolution.hpp"
#include "config/permissions/built_in_permissions.hpp"

namespace lintavel {
namespace {

// The same key list the grant table test expects, in the order the resolver's allowed list
// iterates.
const std::vector<std::string> kExpectedKeys = {
#include "expected_keys.inc"
};

// The references granted to the application, two of them from its own "__app-acl__" manifest.
const PermissionRef kApplicationGrants[] = {{"core", "default"},
                                            {"notification", "default"},
                                            {"__app-acl__", "allow-desktop-updates"},
                                            {"__app-acl__", "allow-native-reminders"}};

TEST(GrantResolution, DefaultSetsAndAppPermissionsYieldTheTableKeys) {
  auto resolved = resolve_granted_commands(make_permission_catalogue(), kApplicationGrants);
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  EXPECT_EQ(std::vector<std::string>(resolved->allowed.begin(), resolved->allowed.end()), kExpectedKeys);
  EXPECT_TRUE(resolved->denied.empty());
  EXPECT_EQ(kExpectedKeys.size(), 117u);
  EXPECT_EQ(kExpectedKeys.front(), "cancel_desktop_reminder");
  EXPECT_EQ(kExpectedKeys.back(), "show_desktop_notification");
}

TEST(GrantResolution, CommandKeys) {
  // "__app-acl__" commands keep their bare name, a "core:" family prefix is dropped, and every
  // other command becomes "plugin:<family>|<command>".
  EXPECT_EQ(command_key_for("__app-acl__", "get_desktop_app_info"), "get_desktop_app_info");
  EXPECT_EQ(command_key_for("core:window", "inner_size"), "plugin:window|inner_size");
  EXPECT_EQ(command_key_for("notification", "notify"), "plugin:notification|notify");
}

// The default set of "core:fam" grants allow-a and deny-b and includes "loop:default", whose
// default set in turn refers back to "core:fam:default", closing a cycle.
PermissionCatalogue small_catalogue() {
  PermissionCatalogue catalogue;
  PermissionManifest family;
  Permission allow;
  allow.identifier = "allow-a";
  allow.allowed_commands = {"a"};
  Permission deny;
  deny.identifier = "deny-b";
  deny.denied_commands = {"b"};
  family.insert_permission(allow);
  family.insert_permission(deny);
  family.default_set = PermissionSet{"default", "", {"allow-a", "deny-b", "loop:default"}};
  catalogue.insert_manifest("core:fam", family);
  PermissionManifest loop;
  loop.default_set = PermissionSet{"default", "", {"core:fam:default"}};
  catalogue.insert_manifest("loop", loop);
  return catalogue;
}

TEST(GrantResolution, DenyingPermissionsAndCyclesOfSets) {
  // Granting "loop:default" reaches the family through the cycle. The resolution ends, with "a"
  // allowed once and "b" denied once, both under the key form without "core:".
  const PermissionRef granted[] = {{"loop", "default"}};
  auto resolved = resolve_granted_commands(small_catalogue(), granted);
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  EXPECT_THAT(resolved->allowed, ::testing::ElementsAre("plugin:fam|a"));
  EXPECT_THAT(resolved->denied, ::testing::ElementsAre("plugin:fam|b"));
}

TEST(GrantResolution, UnknownReferencesFail) {
  struct Case {
    PermissionRef ref;
    std::string error;
  };
  // References are matched exactly: a different case does not match, and "core" alone does not
  // refer to the "core:fam" manifest.
  const Case cases[] = {
      {{"nothing", "default"}, "unknown permission or set nothing:default"},
      {{"core:fam", "allow-A"}, "unknown permission or set core:fam:allow-A"},
      {{"core", "default"}, "unknown permission or set core:default"},
  };
  for (const Case& c : cases) {
    auto resolved = resolve_granted_commands(small_catalogue(), std::span(&c.ref, 1));
    ASSERT_FALSE(resolved.ok());
    EXPECT_EQ(resolved.error(), c.error);
  }
}

}  // namespace
}  // namespace lintavel
