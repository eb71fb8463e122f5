/*
 * Tests the grant table built from the built-in catalogue. Each of the 117 keys has four grants in
 * a fixed order: the local one, then the web app, the LAN development server and the localhost
 * development server. Every grant allows the windows "main" and "splash" and names no web views.
 * The web app pattern follows the origin passed in, keys the catalogue defines but nothing grants
 * are left out, and an origin that does not compile fails the build.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/grants/grant_table.hpp"
#include "config/permissions/built_in_permissions.hpp"

namespace lintavel {
namespace {

const std::vector<std::string> kExpectedKeys = {
#include "expected_keys.inc"
};

GrantTable built(std::string_view web_app_origin) {
  auto table = build_grant_table(make_permission_catalogue(), web_app_origin);
  if (!table) throw std::runtime_error(table.error());
  return std::move(table).value();
}

TEST(GrantTable, HoldsTheResolvedKeysEachWithFourGrants) {
  const GrantTable table = built("https://app.lintavel.ir");
  std::vector<std::string> keys;
  // Collects pattern addresses rather than texts, so the count below measures how many compiled
  // objects the grants share.
  std::set<const UrlPattern*> url_patterns;
  std::size_t globs = 0;
  // The pattern text expected for each grant index. The local grant has an empty text.
  const std::vector<std::string> expected_patterns = {
      "", "https://app.lintavel.ir/*", "http://192.168.1.10:3000/*", "http://localhost:3000/*"};
  for (const auto& [key, grants] : table.allowed) {
    keys.push_back(key);
    ASSERT_EQ(grants.size(), 4u) << key;
    for (std::size_t i = 0; i < grants.size(); ++i) {
      const CommandGrant& grant = grants[i];
      EXPECT_EQ(grant.origin.is_local(), i == 0);
      EXPECT_EQ(grant.origin.pattern_text(), expected_patterns[i]);
      if (!grant.origin.is_local()) url_patterns.insert(grant.origin.pattern());
      ASSERT_EQ(grant.window_patterns.size(), 2u);
      EXPECT_TRUE(grant.window_patterns[0].matches("main"));
      EXPECT_FALSE(grant.window_patterns[0].matches("splash"));
      EXPECT_TRUE(grant.window_patterns[1].matches("splash"));
      EXPECT_TRUE(grant.webview_patterns.empty());
      EXPECT_FALSE(grant.scope_ref.has_value());
      globs += grant.window_patterns.size();
    }
  }
  EXPECT_EQ(keys, kExpectedKeys);
  // 117 keys, times 4 grants, times 2 window patterns, gives 936.
  EXPECT_EQ(globs, 936u);
  // Patterns are immutable: each distinct text is compiled once and shared by every grant that uses it.
  EXPECT_EQ(url_patterns.size(), 3u);
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.scope_store.empty());
  EXPECT_TRUE(table.global_scopes.empty());
  EXPECT_TRUE(table.app_manifest_present);
}

TEST(GrantTable, KeysThatTheCatalogueDefinesButNothingGrants) {
  const GrantTable table = built("https://app.lintavel.ir");
  for (std::string_view key : {"plugin:window|close", "plugin:window|set_title", "plugin:log|log",
                               "plugin:app|app_hide", "set_secure_auth_token", "get_secure_auth_token",
                               "delete_secure_auth_token", "plugin:window|Title"}) {
    EXPECT_FALSE(table.allowed.contains(key)) << key;
  }
  EXPECT_TRUE(table.allowed.contains("plugin:window|title"));
  EXPECT_TRUE(table.allowed.contains("plugin:window|inner_size"));
}

TEST(GrantTable, WebApplicationPatternFollowsTheExecutablesOrigin) {
  // With the web app itself on localhost:3000, grants 1 and 3 carry the same pattern text.
  const GrantTable table = built("http://localhost:3000");
  const auto& grants = table.allowed.at("get_desktop_app_info");
  EXPECT_EQ(grants[1].origin.pattern_text(), "http://localhost:3000/*");
  EXPECT_EQ(grants[3].origin.pattern_text(), "http://localhost:3000/*");
}

TEST(GrantTable, PatternThatDoesNotCompileFailsTheBuild) {
  // An origin with an unclosed IPv6 bracket cannot be compiled into a URL pattern.
  auto table = build_grant_table(make_permission_catalogue(), "https://[app");
  EXPECT_FALSE(table.ok());
}

}  // namespace
}  // namespace lintavel
