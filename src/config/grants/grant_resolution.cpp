/*
 * Turns references to permissions and permission sets into two sets of command keys, one allowed
 * and one denied. A Resolver walks a single catalogue: a permission adds its commands, and a set
 * recurses into each of its members. The record of set names it has seen lasts across all granted
 * references, so a set reached twice is walked only once. resolve_granted_commands feeds the
 * references in order, stops at the first one that does not resolve, and then moves the collected
 * sets out of the resolver.
 */
#include "config/grants/grant_resolution.hpp"

#include <vector>

namespace lintavel {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kCorePrefix = "core:";

class Resolver {
 public:
  explicit Resolver(const PermissionCatalogue& catalogue) : catalogue_(catalogue) {}

  Status resolve(std::string_view manifest_key, std::string_view identifier) {
    const PermissionManifest* manifest = catalogue_.find_manifest(manifest_key);
    // A missing manifest and a missing identifier give the same error text, naming both parts of
    // the reference.
    if (manifest == nullptr) return unknown(manifest_key, identifier);
    if (const Permission* permission = manifest->find_permission(identifier)) {
      collect(manifest_key, *permission);
      return ok_status();
    }
    const PermissionSet* set = manifest->find_set(identifier);
    if (set == nullptr) return unknown(manifest_key, identifier);
    std::string set_name = std::string(manifest_key) + ":" + std::string(identifier);
    // Each set is expanded once: a second visit adds nothing, and a cycle of references must end.
    if (!expanding_.insert(set_name).second) return ok_status();
    for (const std::string& member : set->members) {
      std::string_view ref = member;
      // The member is split at its last colon. "core:path:default" therefore resolves as manifest
      // "core:path" with identifier "default", and a member with no colon names something in the
      // current manifest.
      auto colon = ref.rfind(':');
      Status status = colon == std::string_view::npos ? resolve(manifest_key, ref)
                                                      : resolve(ref.substr(0, colon), ref.substr(colon + 1));
      if (!status) return status;
    }
    return ok_status();
  }

  ResolvedCommands take() && { return std::move(commands_); }

 private:
  static Status unknown(std::string_view manifest_key, std::string_view identifier) {
    return make_error("unknown permission or set " + std::string(manifest_key) + ":" +
                      std::string(identifier));
  }

  // The allowed and denied lists go to separate sets, so one key can end up in both. A key given
  // by several permissions is stored once.
  void collect(std::string_view manifest_key, const Permission& permission) {
    for (const std::string& command : permission.allowed_commands) {
      commands_.allowed.insert(command_key_for(manifest_key, command));
    }
    for (const std::string& command : permission.denied_commands) {
      commands_.denied.insert(command_key_for(manifest_key, command));
    }
  }

  const PermissionCatalogue& catalogue_;
  std::set<std::string, std::less<>> expanding_;
  ResolvedCommands commands_;
};

}  // namespace

std::string command_key_for(std::string_view manifest_key, std::string_view command) {
  if (manifest_key == kAppManifestKey) return std::string(command);
  std::string_view family = manifest_key;
  // For example, manifest "core:window" with command "set_title" gives "plugin:window|set_title",
  // while manifest "notification" with "notify" keeps its whole key: "plugin:notification|notify".
  if (family.starts_with(kCorePrefix)) family.remove_prefix(kCorePrefix.size());
  std::string key;
  key.reserve(kPluginPrefix.size() + family.size() + 1 + command.size());
  key.append(kPluginPrefix).append(family).append("|").append(command);
  return key;
}

Result<ResolvedCommands> resolve_granted_commands(const PermissionCatalogue& catalogue,
                                                  std::span<const PermissionRef> granted) {
  Resolver resolver(catalogue);
  for (const PermissionRef& ref : granted) {
    if (Status status = resolver.resolve(ref.manifest, ref.identifier); !status)
      return std::move(status).take_error();
  }
  return std::move(resolver).take();
}

}  // namespace lintavel
