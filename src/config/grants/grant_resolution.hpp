// Resolves granted permissions and sets of the catalogue into the command keys they allow and deny.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "config/permissions/permissions.hpp"

namespace lintavel {

// A permission or permission set, named by its manifest key and identifier.
struct PermissionRef {
  std::string_view manifest;
  std::string_view identifier;
};

// Command keys, byte-ordered: an application command by its bare name, a built-in one as
// "plugin:<family>|<command>".
struct ResolvedCommands {
  std::set<std::string, std::less<>> allowed;
  std::set<std::string, std::less<>> denied;
};

// The key under which a command of a manifest is called: bare for the application's manifest,
// otherwise "plugin:" + the manifest key without "core:" + "|" + the command.
[[nodiscard]] std::string command_key_for(std::string_view manifest_key, std::string_view command);

// Expands every granted set (members naming permissions of the same manifest, or
// "<manifest>:<identifier>" entries of another) down to permissions and collects their commands.
[[nodiscard]] Result<ResolvedCommands> resolve_granted_commands(const PermissionCatalogue& catalogue,
                                                                std::span<const PermissionRef> granted);

}  // namespace lintavel
