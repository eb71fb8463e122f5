// Runs the context build in a process of its own, so a test can watch a failing build end it.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

#include "config/context/built_in_context.hpp"
#include "config/context/identity.hpp"

using namespace lintavel;

namespace {

// Set on the configuration thread in mode "out-of-memory": the next allocation of that thread fails.
// Only that one, so whatever handles the failure could still allocate.
thread_local bool fail_next_allocation = false;

}  // namespace

void* operator new(std::size_t size) {
  if (fail_next_allocation) {
    fail_next_allocation = false;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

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
  } else if (mode == "out-of-memory") {
    (void)build_on_context_thread([&assets] {
      fail_next_allocation = true;
      return run_context_thread(assets, kDevelopmentWebAppOrigin);
    });
  } else if (mode == "throw") {
    (void)build_on_context_thread([]() -> Result<BuiltInContext> { throw std::logic_error("bad pattern"); });
  }
  std::puts("unreachable");
  return 0;
}
