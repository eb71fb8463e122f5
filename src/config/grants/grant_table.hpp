// The resolved access policy: for each command key, the grants that admit a call of it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/glob/glob.hpp"
#include "base/result.hpp"
#include "base/urlpattern/url_pattern.hpp"
#include "config/grants/grant_resolution.hpp"
#include "config/permissions/permissions.hpp"

namespace lintavel {

// An application command's bare name, or "plugin:<family>|<command>".
using CommandKey = std::string;

// A remote origin's pattern: its text and the pattern compiled from it. Immutable, so every grant
// with the same text shares one.
struct RemotePattern {
  std::string text;
  UrlPattern compiled;
};

// The shell's own pages, or remote pages whose URL matches a pattern.
class GrantOrigin {
 public:
  // A local origin.
  GrantOrigin() = default;
  [[nodiscard]] static GrantOrigin local() { return GrantOrigin(); }
  [[nodiscard]] static GrantOrigin remote(std::shared_ptr<const RemotePattern> pattern) {
    return GrantOrigin(std::move(pattern));
  }
  [[nodiscard]] static GrantOrigin remote(std::string pattern_text, UrlPattern pattern) {
    return remote(
        std::make_shared<const RemotePattern>(RemotePattern{std::move(pattern_text), std::move(pattern)}));
  }

  [[nodiscard]] bool is_local() const noexcept { return remote_ == nullptr; }
  // Empty for a local origin.
  [[nodiscard]] const std::string& pattern_text() const noexcept;
  // Null for a local origin. Copies of an origin share the compiled pattern.
  [[nodiscard]] const UrlPattern* pattern() const noexcept { return remote_ ? &remote_->compiled : nullptr; }

 private:
  explicit GrantOrigin(std::shared_ptr<const RemotePattern> remote) : remote_(std::move(remote)) {}

  std::shared_ptr<const RemotePattern> remote_;
};

// A list of compiled label globs, shared by every grant that names the same labels: copying one
// allocates nothing.
class GlobList {
 public:
  GlobList() = default;
  GlobList(std::vector<GlobPattern> patterns)  // NOLINT(google-explicit-constructor)
      : patterns_(patterns.empty() ? nullptr
                                   : std::make_shared<const std::vector<GlobPattern>>(std::move(patterns))) {}

  [[nodiscard]] std::size_t size() const noexcept { return patterns_ ? patterns_->size() : 0; }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] const GlobPattern& operator[](std::size_t i) const { return (*patterns_)[i]; }
  [[nodiscard]] const GlobPattern* begin() const noexcept { return patterns_ ? patterns_->data() : nullptr; }
  [[nodiscard]] const GlobPattern* end() const noexcept { return begin() + size(); }

 private:
  std::shared_ptr<const std::vector<GlobPattern>> patterns_;
};

struct CommandGrant {
  GrantOrigin origin;
  GlobList window_patterns;
  GlobList webview_patterns;
  // Id of an entry of the table's scope store.
  std::optional<std::uint64_t> scope_ref;
};

// Scope values granted and withheld by a permission.
struct ResolvedScope {
  std::vector<JsonText> allow;
  std::vector<JsonText> deny;
};

struct GrantTable {
  ByteOrderedMap<std::vector<CommandGrant>> allowed;
  ByteOrderedMap<std::vector<CommandGrant>> denied;
  std::map<std::uint64_t, ResolvedScope> scope_store;
  ByteOrderedMap<ResolvedScope> global_scopes;
  // True when the application defines its own manifest; its commands are then checked like the rest.
  bool app_manifest_present = false;
};

// What the application grants: the default sets of `core` and `notification` and its own two permissions.
inline constexpr PermissionRef kGrantedPermissions[] = {{"core", "default"},
                                                        {"notification", "default"},
                                                        {kAppManifestKey, "allow-desktop-updates"},
                                                        {kAppManifestKey, "allow-native-reminders"}};
// Window labels every grant admits, in order.
inline constexpr std::string_view kGrantedWindows[] = {"main", "splash"};

// Pattern texts of the three remote grants: the web application's origin, then the development origins
// on the LAN and on the loopback host.
[[nodiscard]] std::array<std::string, 3> remote_grant_patterns(std::string_view web_app_origin);

// Resolves the granted permissions of `catalogue` and gives each command key four grants (local, then
// the three remote origins). Each distinct pattern is compiled once and shared by the grants. Fails with
// the text of a pattern that does not compile or a reference that does not resolve.
[[nodiscard]] Result<GrantTable> build_grant_table(const PermissionCatalogue& catalogue,
                                                   std::string_view web_app_origin);

}  // namespace lintavel
