/*
 * Inserts and looks up manifests and catalogue entries in byte-ordered maps through two shared
 * helpers. An insert replaces an existing key's value in place and returns the displaced one. A
 * lookup takes a string_view through the transparent comparator and returns a pointer into the
 * map, or null.
 */
#include "config/permissions/permissions.hpp"

#include <utility>

namespace lintavel {
namespace {

template <typename T>
std::optional<T> insert_or_replace(ByteOrderedMap<T>& map, std::string key, T value) {
  // One walk down the tree: the place found is where a new key goes.
  auto found = map.lower_bound(key);
  if (found == map.end() || found->first != key) {
    map.emplace_hint(found, std::move(key), std::move(value));
    return std::nullopt;
  }
  // The old value is moved out before it is overwritten, so the caller gets it back; the stored
  // key stays as it was.
  std::optional<T> replaced(std::move(found->second));
  found->second = std::move(value);
  return replaced;
}

template <typename T>
const T* find_in(const ByteOrderedMap<T>& map, std::string_view key) {
  auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

std::optional<Permission> PermissionManifest::insert_permission(Permission permission) {
  // Copied first, since the identifier must not be read from a permission that may already be
  // moved from.
  std::string key = permission.identifier;
  return insert_or_replace(permissions, std::move(key), std::move(permission));
}

const Permission* PermissionManifest::find_permission(std::string_view identifier) const {
  return find_in(permissions, identifier);
}

const PermissionSet* PermissionManifest::find_set(std::string_view identifier) const {
  // The default set wins over a named set with the same identifier.
  if (default_set && default_set->identifier == identifier) return &*default_set;
  return find_in(permission_sets, identifier);
}

std::optional<PermissionManifest> PermissionCatalogue::insert_manifest(std::string key,
                                                                       PermissionManifest manifest) {
  return insert_or_replace(manifests, std::move(key), std::move(manifest));
}

const PermissionManifest* PermissionCatalogue::find_manifest(std::string_view key) const {
  return find_in(manifests, key);
}

}  // namespace lintavel
