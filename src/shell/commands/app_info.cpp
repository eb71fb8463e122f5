#include "shell/commands/app_info.hpp"

#include "base/json/json.hpp"

namespace lintavel {

DesktopAppInfo get_desktop_app_info(const ShellHandle& /*handle*/) {
  return DesktopAppInfo{std::string(desktop_platform_name),
                        std::string("0.17.3") /* TEMP until the context is reachable */};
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
