// The permission catalogue compiled into the application: its own manifest and the shell's.
#pragma once

#include <string>
#include <string_view>

#include "config/permissions/permissions.hpp"

namespace lintavel {

// The 13 manifests: `__app-acl__`, the umbrella `core` and the eleven command manifests.
[[nodiscard]] PermissionCatalogue make_permission_catalogue();

// "allow-"/"deny-" identifiers name a command with every "_" turned into "-".
[[nodiscard]] std::string allow_permission_identifier(std::string_view command);
[[nodiscard]] std::string deny_permission_identifier(std::string_view command);

}  // namespace lintavel
