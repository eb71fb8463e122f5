#include "config/context/built_in_context.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/threads/threads.hpp"
#include "config/assets/embedded.hpp"

namespace lintavel {
namespace {

constexpr std::uint32_t kIconSide = 48;

RgbaImage square_image(std::span<const std::uint8_t> rgba) {
  return RgbaImage{kIconSide, kIconSide, rgba};
}

[[noreturn]] void fail_start_up(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
  std::exit(kFatalExitCode);
}

}  // namespace

AssetRecord embedded_asset_record() {
  return embedded::asset_record();
}

RgbaImage embedded_tray_light_image() {
  return square_image(embedded::tray_light_rgba());
}

Result<BuiltInContext> make_built_in_context(const AssetRecord& assets, std::string_view web_app_origin) {
  auto configuration = make_built_in_config();
  if (!configuration) return std::move(configuration).take_error();
  auto package = make_package_metadata();
  if (!package) return std::move(package).take_error();
  auto authority = make_built_in_access_authority(web_app_origin);
  if (!authority) return std::move(authority).take_error();

  BuiltInContext context{
      .configuration = std::move(*configuration),
      .package = std::move(*package),
      .application_icon = std::nullopt,
      .window_icon = square_image(embedded::window_icon_rgba()),
      .tray_image = std::nullopt,
      .authority = std::move(*authority),
      .assets = std::make_unique<const AssetTable>(assets),
      .plugin_scripts = std::nullopt,
      .web_app_origin = std::string(web_app_origin),
  };
  return context;
}

Result<BuiltInContext> run_context_thread(const AssetRecord& assets, std::string_view web_app_origin) {
  return make_built_in_context(assets, web_app_origin);
}

BuiltInContext build_on_context_thread(std::function<Result<BuiltInContext>()> build) {
  // Running out of memory is not a build failure: the thread would turn the exception into one, so it
  // ends the process here, at once, without the failure line.
  auto guarded = [build = std::move(build)]() -> Result<BuiltInContext> {
    try {
      return build();
    } catch (const std::bad_alloc&) {
      std::abort();
    }
  };
  auto thread = spawn_named_thread<Result<BuiltInContext>>(std::string(kContextThreadName),
                                                           kContextThreadStackBytes, std::move(guarded));
  if (!thread) fail_start_up(thread.error());
  // A build that failed and a thread that ended abnormally look the same from here: the context
  // was not created, and none of it may be used.
  auto ended = thread->join();
  if (!ended || !ended->ok()) fail_start_up(kContextFailureLine);
  return std::move(ended->value());
}

BuiltInContext build_built_in_context(const AssetRecord& assets, std::string_view web_app_origin) {
  return build_on_context_thread(
      [&assets, web_app_origin] { return run_context_thread(assets, web_app_origin); });
}

}  // namespace lintavel
