// The permission model of the access policy: named permissions grouped into manifests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintavel {

// A JSON value kept as its compact text; nothing in the policy interprets scope values.
using JsonText = std::string;

// Target platforms a permission can be limited to.
enum class Platform : std::uint8_t { kLinux = 0, kMacos = 1, kWindows = 2, kAndroid = 3, kIos = 4 };

// Every map of the policy is ordered by byte comparison (std::string's ordering is memcmp-like).
template <typename T>
using ByteOrderedMap = std::map<std::string, T, std::less<>>;

struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<JsonText>> allowed_scope;
  std::optional<std::vector<JsonText>> denied_scope;
  std::optional<std::vector<Platform>> platforms;
  // Version of the permission's definition; always positive when present.
  std::optional<std::uint64_t> version;

  friend bool operator==(const Permission&, const Permission&) = default;
};

// A named group of permissions. A member is a bare identifier of the same manifest or
// "<manifest key>:<identifier>" naming an entry of another manifest.
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;

  friend bool operator==(const PermissionSet&, const PermissionSet&) = default;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::optional<JsonText> global_scope_schema;
  ByteOrderedMap<Permission> permissions;
  ByteOrderedMap<PermissionSet> permission_sets;

  // Inserts under the permission's identifier; hands back the entry it replaced, if any.
  std::optional<Permission> insert_permission(Permission permission);
  [[nodiscard]] const Permission* find_permission(std::string_view identifier) const;
  // The default set under "default", otherwise a named set.
  [[nodiscard]] const PermissionSet* find_set(std::string_view identifier) const;

  friend bool operator==(const PermissionManifest&, const PermissionManifest&) = default;
};

struct PermissionCatalogue {
  ByteOrderedMap<PermissionManifest> manifests;

  // Inserts under `key`; hands back the manifest it replaced, if any.
  std::optional<PermissionManifest> insert_manifest(std::string key, PermissionManifest manifest);
  [[nodiscard]] const PermissionManifest* find_manifest(std::string_view key) const;

  friend bool operator==(const PermissionCatalogue&, const PermissionCatalogue&) = default;
};

// Key of the application's own manifest.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";
// Identifier of every manifest's default set.
inline constexpr std::string_view kDefaultSetIdentifier = "default";

}  // namespace lintavel
