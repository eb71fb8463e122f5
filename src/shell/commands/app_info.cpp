#include "shell/commands/app_info.hpp"

#include "base/json/json.hpp"
#include "base/semver/semver.hpp"
#include "config/context/built_in_config.hpp"
#include "config/context/identity.hpp"

namespace lintavel {

DesktopAppInfo get_desktop_app_info() {
  // The package metadata compiled into the program, the record the built-in context carries too.
  static const std::string version = [] {
    auto package = make_package_metadata();
    return package ? format_version(package->semver) : std::string(kVersionText);
  }();
  return DesktopAppInfo{std::string(desktop_platform_name), version};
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
