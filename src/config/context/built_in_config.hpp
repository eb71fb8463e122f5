// The compiled-in configuration record and package information of the application.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "base/semver/semver.hpp"
#include "base/url/web_url.hpp"

namespace lintavel {

struct IdentitySettings {
  std::optional<std::string> product_name;
  std::optional<std::string> version_text;
  std::string identifier;
};

struct BuildSettings {
  std::optional<WebUrl> dev_address;
  // The files and folders that became the embedded assets, each exactly as written.
  std::optional<std::vector<std::filesystem::path>> frontend_paths;
};

// How the web-view runtime is provided: the machine's installed runtime, or a folder shipped
// with the program.
enum class WebViewRuntimeMode { installed_runtime, fixed_runtime };

struct PackagingSettings {
  std::vector<std::string> icon_files;
  WebViewRuntimeMode runtime_mode = WebViewRuntimeMode::installed_runtime;
};

// A window that the shell would create by itself when built; this application declares none.
struct WindowDeclaration {
  std::string label;
};

// A tray icon that the shell would create by itself when built; this application declares none.
struct TrayDeclaration {
  std::string id;
};

// A content security policy for local pages, as its directive text.
struct ContentPolicy {
  std::string directives;
};

struct AppSettings {
  std::vector<WindowDeclaration> window_list;
  std::optional<TrayDeclaration> tray_settings;
  std::optional<ContentPolicy> content_policy;
  // Directives the local-page service may not rewrite: a switch (true: all) or a list of names.
  std::variant<bool, std::vector<std::string>> policy_rewrite_exclusions = false;
};

struct BuiltInConfig {
  IdentitySettings identity;
  BuildSettings build;
  PackagingSettings packaging;
  AppSettings app;
  // Plugin name -> its settings as JSON text.
  std::map<std::string, std::string> plugin_settings;
};

struct PackageMetadata {
  std::string name;
  SemVer semver;
  std::string_view authors;
  std::string_view description;
  std::string_view short_name;
};

[[nodiscard]] Result<BuiltInConfig> make_built_in_config();
[[nodiscard]] Result<PackageMetadata> make_package_metadata();

}  // namespace lintavel
