/*
 * Builds the access table. It resolves the fixed granted references into command keys, then gives
 * every allowed key and every denied key the same four grants: one local and three remote, each
 * admitting the window labels of kGrantedWindows. The window globs and each remote URL pattern are
 * compiled once, in make_template, and every key's grants share them through shared pointers. Any
 * failure to compile or resolve is returned before the table is filled.
 */
#include "config/grants/grant_table.hpp"

#include <utility>

namespace lintavel {
namespace {

constexpr std::string_view kLanDevelopmentPattern = "http://192.168.1.10:3000/*";
constexpr std::string_view kLoopbackDevelopmentPattern = "http://localhost:3000/*";

Result<GlobList> compile_windows() {
  std::vector<GlobPattern> patterns;
  // Compiled in kGrantedWindows order, so the list keeps "main" before "splash".
  patterns.reserve(std::size(kGrantedWindows));
  for (std::string_view window : kGrantedWindows) {
    auto pattern = compile_glob_pattern(window);
    if (!pattern) return std::move(pattern).take_error();
    patterns.push_back(std::move(pattern).value());
  }
  return GlobList(std::move(patterns));
}

// The four grants every key gets. Patterns are immutable, so the grants of all keys share them:
// building a key's list copies handles and allocates only the list itself.
struct GrantTemplate {
  std::vector<CommandGrant> grants;

  [[nodiscard]] std::vector<CommandGrant> copy() const { return grants; }
};

Result<GrantTemplate> make_template(std::array<std::string, 3> remote_patterns) {
  auto windows = compile_windows();
  if (!windows) return std::move(windows).take_error();
  GrantTemplate made;
  // One local grant plus one for each remote pattern makes four entries.
  made.grants.reserve(1 + remote_patterns.size());
  made.grants.push_back(CommandGrant{GrantOrigin::local(), *windows, {}, std::nullopt});
  for (std::string& text : remote_patterns) {
    auto pattern = compile_url_pattern(text);
    if (!pattern) return std::move(pattern).take_error();
    made.grants.push_back(CommandGrant{
        GrantOrigin::remote(std::move(text), std::move(pattern).value()), *windows, {}, std::nullopt});
  }
  return made;
}

void fill(ByteOrderedMap<std::vector<CommandGrant>>& map, std::set<std::string, std::less<>>& keys,
          const GrantTemplate& grants) {
  // The resolved key texts move into the map rather than being copied.
  while (!keys.empty()) {
    // Each call empties the set it is given. A key that is both allowed and denied is filled into
    // both maps with identical grants.
    auto node = keys.extract(keys.begin());
    map.insert_or_assign(std::move(node.value()), grants.copy());
  }
}

}  // namespace

const std::string& GrantOrigin::pattern_text() const noexcept {
  // A function-local empty string gives local origins a reference that stays valid after the call
  // returns.
  static const std::string none;
  return remote_ ? remote_->text : none;
}

std::array<std::string, 3> remote_grant_patterns(std::string_view web_app_origin) {
  std::string web_app;
  web_app.reserve(web_app_origin.size() + 2);
  web_app.append(web_app_origin).append("/*");
  return {std::move(web_app), std::string(kLanDevelopmentPattern), std::string(kLoopbackDevelopmentPattern)};
}

Result<GrantTable> build_grant_table(const PermissionCatalogue& catalogue, std::string_view web_app_origin) {
  auto resolved = resolve_granted_commands(catalogue, kGrantedPermissions);
  if (!resolved) return std::move(resolved).take_error();
  auto grants = make_template(remote_grant_patterns(web_app_origin));
  if (!grants) return std::move(grants).take_error();
  GrantTable table;
  fill(table.allowed, resolved->allowed, *grants);
  fill(table.denied, resolved->denied, *grants);
  // Read from the catalogue itself, whether or not any of that manifest's commands were granted.
  table.app_manifest_present = catalogue.find_manifest(kAppManifestKey) != nullptr;
  return table;
}

}  // namespace lintavel
