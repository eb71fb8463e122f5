#include "shell/commands/app_info.hpp"

#include "base/json/json.hpp"
#include "base/semver/semver.hpp"
#include "config/context/built_in_config.hpp"
#include "config/context/built_in_context.hpp"
#include "config/context/identity.hpp"

namespace lintavel {

DesktopAppInfo get_desktop_app_info(const ShellHandle& handle) {
  if (const auto context = get_state<const BuiltInContext>(handle)) {
    return DesktopAppInfo{std::string(desktop_platform_name), format_version(package_version(*context))};
  }
  // A shell built without the configuration (tests of single modules): the same compiled-in
  // package metadata the configuration is made from.
  auto package = make_package_metadata();
  return DesktopAppInfo{std::string(desktop_platform_name),
                        package ? format_version(package->semver) : std::string(kVersionText)};
}

std::string serialize_desktop_app_info(const DesktopAppInfo& info) {
  std::string json = "{\"platform\":";
  append_json_string(info.platform, json);
  json.append(",\"version\":");
  append_json_string(info.version, json);
  json.push_back('}');
  return json;
}

}  // namespace lintavel
