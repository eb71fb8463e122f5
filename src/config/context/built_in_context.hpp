// The one record of compiled-in data the shell is built from, and its build on the configuration
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "config/access/access_authority.hpp"
#include "config/assets/asset_table.hpp"
#include "config/context/built_in_config.hpp"

namespace lintavel {

// Pixels in constant program data: 8-bit RGBA, rows top to bottom.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

struct BuiltInContext {
  BuiltInConfig configuration;
  PackageMetadata package;
  std::optional<std::span<const std::uint8_t>> application_icon;
  std::optional<RgbaImage> window_icon;
  std::optional<RgbaImage> tray_image;
  AccessAuthority authority;
  std::unique_ptr<const AssetTable> assets;
  std::optional<std::vector<std::string>> plugin_scripts;
  // The web application's https origin that the main window loads, chosen by the executable.
  std::string web_app_origin;
};

// The configuration thread's name and stack size.
inline constexpr std::string_view kContextThreadName = "kesta-generated-context-creation";
inline constexpr std::size_t kContextThreadStackBytes = std::size_t{8} * 1024 * 1024;
// The one line written to stderr when the context cannot be built; the process then ends with 101.
inline constexpr std::string_view kContextFailureLine = "kesta: failed to create the generated context";
inline constexpr int kFatalExitCode = 101;

// The compiled-in asset record of the four embedded files.
[[nodiscard]] AssetRecord embedded_asset_record();

// The 48 x 48 light tray picture, for the tray icon that set-up creates.
[[nodiscard]] RgbaImage embedded_tray_light_image();

// Builds the whole record: identity, package information, window icon, access authority (its web
// application grants follow `web_app_origin`), a copy of `assets`.
[[nodiscard]] Result<BuiltInContext> make_built_in_context(const AssetRecord& assets,
                                                           std::string_view web_app_origin);

// The body of the configuration thread: `make_built_in_context` and nothing else.
[[nodiscard]] Result<BuiltInContext> run_context_thread(const AssetRecord& assets,
                                                        std::string_view web_app_origin);

// Runs `build` on the configuration thread (8 MiB stack) and waits for it. A thread that cannot
// be started, cannot be waited for, or whose build fails ends the process with status 101.
[[nodiscard]] BuiltInContext build_on_context_thread(std::function<Result<BuiltInContext>()> build);

// What start-up calls: `run_context_thread` on the configuration thread, fatal on failure.
[[nodiscard]] BuiltInContext build_built_in_context(const AssetRecord& assets,
                                                    std::string_view web_app_origin);

// The package version reported to the web application.
[[nodiscard]] inline const SemVer& package_version(const BuiltInContext& context) {
  return context.package.semver;
}

// The reverse-domain identifier that names the per-user data folder.
[[nodiscard]] inline std::string_view application_identifier(const BuiltInContext& context) {
  return context.configuration.identity.identifier;
}

}  // namespace lintavel
