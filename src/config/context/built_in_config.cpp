#include "config/context/built_in_config.hpp"

#include "config/context/identity.hpp"

namespace lintavel {

Result<BuiltInConfig> make_built_in_config() {
  BuiltInConfig config;
  config.identity.product_name = std::string(kProductName);
  config.identity.version_text = std::string(kVersionText);
  config.identity.identifier = std::string(kApplicationIdentifier);

  auto dev_address = parse_web_url(kDevAddressText);
  if (!dev_address) return std::move(dev_address).take_error();
  config.build.dev_address = std::move(*dev_address);
  // Kept exactly as written: the folder contributes its files, each file itself.
  config.build.frontend_paths = std::vector<std::filesystem::path>{
      "./wrapper", "../public/logo.png", "../public/fonts/PeydaWebFaNum-Regular.woff2",
      "../public/fonts/PeydaWebFaNum-SemiBold.woff2"};

  config.packaging.icon_files = {"icons/128x128.png", "icons/128x128@2x.png", "icons/512x512.png",
                                 "icons/icon.ico"};
  config.packaging.runtime_mode = WebViewRuntimeMode::installed_runtime;
  return config;
}

Result<PackageMetadata> make_package_metadata() {
  // Its own copy of the version literal, as the configuration's text is its own too.
  const std::string version_text(kVersionText);
  auto semver = parse_version(version_text);
  if (!semver) return std::move(semver).take_error();
  return PackageMetadata{std::string(kProductName), std::move(*semver), kPackageAuthors, kPackageDescription,
                         kPackageShortName};
}

}  // namespace lintavel
