/*
 * Tests the command access checks: how a command name splits into a family and a command, which
 * window, origin and command combinations the built-in authority admits, how the decision falls
 * back to the policy scope when no grants are found, and how a hand-built authority keeps its
 * catalogue, deny entries and grant order across copies and moves. Most tests share one authority
 * built from the built-in permissions for the web app origin. The helpers throw when that
 * authority or a test URL cannot be made, so a broken fixture shows up as a test error instead of
 * a wrong decision.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "config/access/access_authority.hpp"
#include "config/permissions/built_in_permissions.hpp"

namespace lintavel {
namespace {

constexpr std::string_view kWebAppOrigin = "https://app.lintavel.ir";

// Built on the first call and kept for the process, so every test sees the same authority and its
// grant table is built once. A failed build throws with the error text. Because a static whose
// initialiser throws is not marked initialised, the next call tries the build again.
const SharedAccessAuthority& authority() {
  static const SharedAccessAuthority shared([] {
    auto made = make_built_in_access_authority(kWebAppOrigin);
    if (!made) throw std::runtime_error(made.error());
    return std::move(made).value();
  }());
  return shared;
}

// Throws with the offending text when it does not parse, so a mistyped fixture URL names itself.
WebUrl url(std::string_view text) {
  auto parsed = parse_web_url(text);
  if (!parsed) throw std::runtime_error("test URL does not parse: " + std::string(text));
  return std::move(parsed).value();
}

// Gives the call origin a page at this address would have: classify_call_origin decides local or
// remote, and the page is passed along with that class.
CallOrigin origin_of(std::string_view page_url) {
  const WebUrl page = url(page_url);
  return CallOrigin::of(classify_call_origin(page), page);
}

TEST(SplitCommandName, PluginPrefixIsCaseSensitive) {
  struct Case {
    std::string_view name;
    bool built_in;
    std::string_view family;
    std::string_view command;
  };
  // The "plugin:" prefix must match exactly, case included. After it, the family runs up to the
  // first '|' and the command up to the next one, so "plugin:a|b|c" gives family "a" and command
  // "b". Without the prefix, the whole name is the command and the family is empty.
  const Case cases[] = {
      {"plugin:window|title", true, "window", "title"},
      {"plugin:window", true, "window", ""},
      {"plugin:a|b|c", true, "a", "b"},
      {"plugin:|x", true, "", "x"},
      {"plugin:", true, "", ""},
      {"plugin:__KESTA_CHANNEL__|fetch", true, "__KESTA_CHANNEL__", "fetch"},
      {"Plugin:window|title", false, "", "Plugin:window|title"},
      {"plugin-window|title", false, "", "plugin-window|title"},
      {"get_desktop_app_info", false, "", "get_desktop_app_info"},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandTarget target = split_command_name(c.name);
    EXPECT_EQ(target.built_in, c.built_in);
    EXPECT_EQ(target.family, c.family);
    EXPECT_EQ(target.command, c.command);
  }
}

// Every window × origin × command combination: admitted exactly when the command has a key, the window is
// "main" or "splash" and the origin is one of the four granted ones; the channel fetch always passes.
TEST(CheckCommandAccess, DecisionMatrix) {
  struct Origin {
    std::string_view page_url;
    bool granted;
  };
  // The granted origins are the local host on either scheme and any port, the web app origin with
  // or without its default port, and the two development servers on port 3000. Any other scheme,
  // port, subdomain, suffix or loopback address is refused.
  const Origin origins[] = {
      {"http://kesta.localhost/index.html", true},
      {"https://kesta.localhost:9443/other", true},
      {"https://app.lintavel.ir", true},
      {"https://app.lintavel.ir/", true},
      {"https://app.lintavel.ir/tasks/7?view=week&x=%20#today", true},
      {"https://app.lintavel.ir:443/inbox", true},  // the default port is the same origin
      {"https://app.lintavel.ir:8443/", false},
      {"http://app.lintavel.ir/", false},
      {"https://www.app.lintavel.ir/", false},
      {"https://app.lintavel.ir.evil.example/", false},
      {"http://localhost:3000/", true},
      {"http://localhost:3000/fixture/page.html?q#f", true},
      {"http://localhost:3001/", false},
      {"http://localhost/", false},
      {"https://localhost:3000/", false},
      {"http://127.0.0.1:3000/", false},
      {"http://192.168.1.10:3000/dev", true},
      {"http://192.168.1.10/", false},
      {"http://192.168.1.11:3000/", false},
  };
  struct Command {
    std::string_view name;
    bool has_key;
  };
  // has_key is true only for names that are keys of the built-in grant table. The secure token
  // commands and "plugin:window|close" are names the table does not hold, and a name differing
  // only in case is a different key.
  const Command commands[] = {
      {"get_desktop_app_info", true},
      {"show_desktop_notification", true},
      {"set_secure_auth_token", false},
      {"get_secure_auth_token", false},
      {"delete_secure_auth_token", false},
      {"no_such_command", false},
      {"plugin:window|title", true},
      {"plugin:notification|notify", true},
      {"plugin:window|close", false},
      {"plugin:log|log", false},
      {"Plugin:window|title", false},
      {"GET_DESKTOP_APP_INFO", false},
      {"", false},
  };
  // Only the exact labels "main" and "splash" pass. "spl*" shows that the label is matched against
  // the grant's patterns and is never used as a pattern itself.
  const std::string_view windows[] = {"main", "splash", "Main", "main2", "", "spl*"};

  for (const Origin& o : origins) {
    const CallOrigin origin = origin_of(o.page_url);
    for (std::string_view window : windows) {
      const bool window_granted = window == "main" || window == "splash";
      for (const Command& c : commands) {
        SCOPED_TRACE(std::string(o.page_url) + " / " + std::string(window) + " / " + std::string(c.name));
        // Counts calls to the label callback. It must run exactly once per decision, refused ones
        // included, so the labels are read once whether or not the name has a key.
        int label_reads = 0;
        auto decision = check_command_access(authority(), c.name, origin, [&] {
          ++label_reads;
          return CallLabels{std::string(window), std::string(window)};
        });
        EXPECT_EQ(label_reads, 1);
        const bool admitted = c.has_key && window_granted && o.granted;
        ASSERT_EQ(decision.has_value(), admitted);
        if (!admitted) {
          // The refusal text is built from the command name alone, the same whichever of origin,
          // window or key caused it.
          EXPECT_EQ(access_refusal_text(c.name), "Command " + std::string(c.name) + " not allowed by ACL");
          continue;
        }
        // Exactly one grant admits a call: the one of its origin.
        ASSERT_TRUE(decision->grants.has_value());
        ASSERT_EQ(decision->grants->size(), 1u);
        // Checks only that the admitting grant's origin is local exactly when the call's origin
        // is.
        EXPECT_EQ(decision->grants->front().origin.is_local(), origin.is_local());
      }
      // The channel fetch passes for every origin and window in the matrix, including the refused
      // ones. It comes back with no grants at all.
      auto fetch = check_command_access(authority(), kChannelFetchCommand, origin, [&] {
        return CallLabels{std::string(window), std::string(window)};
      });
      ASSERT_TRUE(fetch.has_value()) << o.page_url << " " << window;
      EXPECT_TRUE(fetch->target.built_in);
      EXPECT_EQ(fetch->target.command, "fetch");
      EXPECT_FALSE(fetch->grants.has_value());
    }
  }
}

TEST(CheckCommandAccess, AdmittedCallsCarryTheirTargetAndGrants) {
  const CallOrigin web_app = origin_of("https://app.lintavel.ir/today");
  // The first label is the window and the second the web view, as the same pair passed to
  // resolve_access below shows.
  auto labels = [] { return CallLabels{"main", "main"}; };

  auto app_call = check_command_access(authority(), "get_desktop_app_info", web_app, labels);
  ASSERT_TRUE(app_call.has_value());
  EXPECT_FALSE(app_call->target.built_in);
  EXPECT_EQ(app_call->target.command, "get_desktop_app_info");
  EXPECT_EQ(app_call->grants->front().origin.pattern_text(), "https://app.lintavel.ir/*");

  auto family_call = check_command_access(authority(), "plugin:window|title", web_app, labels);
  ASSERT_TRUE(family_call.has_value());
  EXPECT_TRUE(family_call->target.built_in);
  EXPECT_EQ(family_call->target.family, "window");
  EXPECT_EQ(family_call->target.command, "title");
  // The copy shares the compiled pattern of the table's grant.
  const AccessLookup lookup = authority().resolve_access("plugin:window|title", "main", "main", web_app);
  ASSERT_TRUE(lookup.grants.has_value());
  EXPECT_EQ(family_call->grants->front().origin.pattern(), lookup.grants->front().origin.pattern());
}

// The built-in grants have no web view patterns, so only the first label, the window, is checked.
// "other" as the web view does not stop a call from window "main".
TEST(CheckCommandAccess, WindowLabelDecidesWhenGrantsNameNoWebViews) {
  const CallOrigin local = CallOrigin::local();
  auto decided = check_command_access(authority(), "get_desktop_app_info", local, [] {
    return CallLabels{"other", "main"};
  });
  EXPECT_FALSE(decided.has_value());
  decided = check_command_access(authority(), "get_desktop_app_info", local, [] {
    return CallLabels{"main", "other"};
  });
  EXPECT_TRUE(decided.has_value());
}

// Where the application defines no manifest, only its own commands from local pages skip the policy.
TEST(DecideCommandAccess, PolicyScopeWithoutAppManifest) {
  // When the lookup finds no grants, a call is admitted only from a local page, only when there is
  // no app manifest, and only when the name lacks the exact "plugin:" prefix.
  // "Plugin:window|close" therefore counts as the application's own command. The channel fetch
  // name, matched exactly, is admitted from a remote origin even with a manifest present.
  struct Case {
    std::string_view name;
    bool local;
    bool app_manifest_present;
    bool admitted;
  };
  const Case cases[] = {
      {"anything", true, false, true},
      {"anything", false, false, false},
      {"anything", true, true, false},
      {"plugin:window|close", true, false, false},
      {"Plugin:window|close", true, false, true},
      {"plugin:__KESTA_CHANNEL__|fetch", false, true, true},
      {"plugin:__KESTA_CHANNEL__|fetch ", false, true, false},
      {"plugin:__kesta_channel__|fetch", false, true, false},
  };
  const CallOrigin remote = origin_of("https://app.lintavel.ir/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decided = decide_command_access(c.name, c.local ? CallOrigin::local() : remote,
                                         AccessLookup{std::nullopt, c.app_manifest_present});
    EXPECT_EQ(decided.has_value(), c.admitted);
    if (decided) {
      EXPECT_FALSE(decided->grants.has_value());
    }
  }
}

// The built-in table holds 117 keys. A new authority keeps the catalogue as given, and no scope
// cache has been built yet.
TEST(AccessAuthority, KeepsCatalogueAndEmptyScopes) {
  PermissionCatalogue catalogue = make_permission_catalogue();
  auto table = build_grant_table(catalogue, kWebAppOrigin);
  ASSERT_TRUE(table.ok());
  const AccessAuthority made = new_access_authority(catalogue, std::move(table).value());
  EXPECT_EQ(made.catalogue(), catalogue);
  EXPECT_EQ(made.grants().allowed.size(), 117u);
  EXPECT_TRUE(made.app_manifest_present());
  EXPECT_TRUE(made.scope_caches().empty());
  EXPECT_FALSE(made.global_scope_cache().built.has_value());
}

// The deny list gets a copy of the key's first grant, the local one, so the call is refused from
// local pages but still admitted from the localhost:3000 development server. Another command of
// the same family is unaffected.
TEST(AccessAuthority, DenyEntryForTheOriginWinsOverGrants) {
  PermissionCatalogue catalogue = make_permission_catalogue();
  auto built = build_grant_table(catalogue, kWebAppOrigin);
  ASSERT_TRUE(built.ok());
  GrantTable table = std::move(built).value();
  // Deny the command for local pages only.
  std::vector<CommandGrant> deny;
  deny.push_back(table.allowed.at("plugin:window|title").front());
  table.denied.emplace("plugin:window|title", std::move(deny));
  const AccessAuthority made = new_access_authority(std::move(catalogue), std::move(table));

  EXPECT_FALSE(find_matching_grants(made, "plugin:window|title", "main", "main", CallOrigin::local()));
  EXPECT_TRUE(
      find_matching_grants(made, "plugin:window|title", "main", "main", origin_of("http://localhost:3000/")));
  EXPECT_TRUE(find_matching_grants(made, "plugin:window|theme", "main", "main", CallOrigin::local()));
}

// Copies and moves answer from their own table: a copy outlives its original, and the grants it returns
// are its own.
TEST(AccessAuthority, CopiesAndMovesDecideFromTheirOwnTable) {
  // The original is copied, assigned to an existing authority, moved from, and then destroyed.
  // Each survivor must still answer, with grants whose addresses lie in its own table.
  std::optional<AccessAuthority> original(std::in_place, *make_built_in_access_authority(kWebAppOrigin));
  const AccessAuthority copy(*original);
  AccessAuthority assigned = copy;
  assigned = *original;
  AccessAuthority moved(std::move(*original));
  original.reset();

  const CallOrigin remote = origin_of("https://app.lintavel.ir/tasks");
  for (const AccessAuthority* made : std::array<const AccessAuthority*, 3>{&copy, &assigned, &moved}) {
    const auto found = find_matching_grants(*made, "get_desktop_app_info", "main", "main", remote);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(&found->front(), &made->grants().allowed.at("get_desktop_app_info")[1]);
    // Lookup is by the exact key, so a name one character short finds nothing, and
    // "set_secure_auth_token" has no key at all.
    EXPECT_FALSE(find_matching_grants(*made, "get_desktop_app_inf", "main", "main", remote));
    EXPECT_FALSE(find_matching_grants(*made, "set_secure_auth_token", "main", "main", remote));
  }
}

// Beyond the four grants that fit inline, every admitting grant is still returned, in table order.
TEST(AccessAuthority, ReturnsEveryAdmittingGrantInTableOrder) {
  // Six local grants for one key, each allowing one window. Grant 2 allows only "other" and so
  // does not admit window "main". scope_ref records each grant's index so the returned order can
  // be read back as {0, 1, 3, 4, 5}.
  GrantTable table;
  std::vector<CommandGrant> grants;
  for (int i = 0; i < 6; ++i) {
    auto pattern = compile_glob_pattern(i == 2 ? "other" : "main");
    ASSERT_TRUE(pattern.ok());
    grants.push_back(CommandGrant{GrantOrigin::local(),
                                  std::vector<GlobPattern>{std::move(pattern).value()},
                                  {},
                                  static_cast<std::uint64_t>(i)});
  }
  table.allowed.emplace("cmd", std::move(grants));
  const AccessAuthority made = new_access_authority(PermissionCatalogue{}, std::move(table));

  const auto found = find_matching_grants(made, "cmd", "main", "main", CallOrigin::local());
  ASSERT_TRUE(found.has_value());
  std::vector<std::uint64_t> order;
  for (const CommandGrant& grant : *found) order.push_back(*grant.scope_ref);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{0, 1, 3, 4, 5}));
}

}  // namespace
}  // namespace lintavel
