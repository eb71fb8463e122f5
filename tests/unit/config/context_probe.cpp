// Runs the context build in a process of its own, so a test can watch a failing build end it.
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "config/context/built_in_context.hpp"
#include "config/context/identity.hpp"

using namespace lintavel;

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  const AssetRecord assets = embedded_asset_record();
  if (mode == "build") {
    const BuiltInContext context = build_built_in_context(assets, kDevelopmentWebAppOrigin);
    std::printf("%s %s\n", format_version(package_version(context)).c_str(), context.web_app_origin.c_str());
    return 0;
  }
  if (mode == "fail") {
    (void)build_on_context_thread([]() -> Result<BuiltInContext> { return make_error("Invalid URL"); });
  } else if (mode == "throw") {
    (void)build_on_context_thread([]() -> Result<BuiltInContext> { throw std::logic_error("bad pattern"); });
  }
  std::puts("unreachable");
  return 0;
}
