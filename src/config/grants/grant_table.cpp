#include "config/grants/grant_table.hpp"

#include <utility>

namespace lintavel {
namespace {

constexpr std::string_view kLanDevelopmentPattern = "http://192.168.1.10:3000/*";
constexpr std::string_view kLoopbackDevelopmentPattern = "http://localhost:3000/*";

Result<std::vector<GlobPattern>> compile_windows() {
  std::vector<GlobPattern> patterns;
  patterns.reserve(std::size(kGrantedWindows));
  for (std::string_view window : kGrantedWindows) {
    auto pattern = compile_glob_pattern(window);
    if (!pattern) return std::move(pattern).take_error();
    patterns.push_back(std::move(pattern).value());
  }
  return patterns;
}

Result<CommandGrant> make_grant(GrantOrigin origin) {
  auto windows = compile_windows();
  if (!windows) return std::move(windows).take_error();
  return CommandGrant{std::move(origin), std::move(windows).value(), {}, std::nullopt};
}

// Every grant owns its own compiled patterns, so each key compiles its own set.
Result<std::vector<CommandGrant>> make_grants(const std::array<std::string, 3>& remote_patterns) {
  std::vector<CommandGrant> grants;
  grants.reserve(1 + remote_patterns.size());
  auto local = make_grant(GrantOrigin::local());
  if (!local) return std::move(local).take_error();
  grants.push_back(std::move(local).value());
  for (const std::string& text : remote_patterns) {
    auto pattern = compile_url_pattern(text);
    if (!pattern) return std::move(pattern).take_error();
    auto grant =
        make_grant(GrantOrigin::remote(text, std::make_shared<const UrlPattern>(std::move(pattern).value())));
    if (!grant) return std::move(grant).take_error();
    grants.push_back(std::move(grant).value());
  }
  return grants;
}

Status fill(ByteOrderedMap<std::vector<CommandGrant>>& map, const std::set<std::string, std::less<>>& keys,
            const std::array<std::string, 3>& remote_patterns) {
  for (const std::string& key : keys) {
    auto grants = make_grants(remote_patterns);
    if (!grants) return std::move(grants).take_error();
    map.insert_or_assign(key, std::move(grants).value());
  }
  return ok_status();
}

}  // namespace

std::array<std::string, 3> remote_grant_patterns(std::string_view web_app_origin) {
  return {std::string(web_app_origin) + "/*", std::string(kLanDevelopmentPattern),
          std::string(kLoopbackDevelopmentPattern)};
}

Result<GrantTable> build_grant_table(const PermissionCatalogue& catalogue, std::string_view web_app_origin) {
  auto resolved = resolve_granted_commands(catalogue, kGrantedPermissions);
  if (!resolved) return std::move(resolved).take_error();
  const auto remote_patterns = remote_grant_patterns(web_app_origin);
  GrantTable table;
  if (Status status = fill(table.allowed, resolved->allowed, remote_patterns); !status) {
    return std::move(status).take_error();
  }
  if (Status status = fill(table.denied, resolved->denied, remote_patterns); !status) {
    return std::move(status).take_error();
  }
  table.app_manifest_present = catalogue.find_manifest(kAppManifestKey) != nullptr;
  return table;
}

}  // namespace lintavel
