// What the desktop program tells the web application about itself, for its update check.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell.hpp"

namespace lintavel {

// The build target's platform word.
#if defined(_WIN32)
inline constexpr std::string_view desktop_platform_name = "windows";
#else
inline constexpr std::string_view desktop_platform_name = "linux";
#endif

struct DesktopAppInfo {
  std::string platform;
  std::string version;  // the package version as semantic-version text
};

// The build target's platform and the package version of the configuration the shell keeps.
[[nodiscard]] DesktopAppInfo get_desktop_app_info(const ShellHandle& handle);

// {"platform":"…","version":"…"}, compact, in that order.
[[nodiscard]] std::string serialize_desktop_app_info(const DesktopAppInfo& info);

}  // namespace lintavel
