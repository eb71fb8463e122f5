/*
 * Tests the built-in context: identity, package data, icons and configuration built from the
 * embedded asset record for the product and development web app origins. A failing build ends its
 * own process, so the last three tests run the context_probe program through popen and watch it
 * from outside. run_probe gathers its combined output and turns the wait status into an exit code
 * or a signal.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "config/context/built_in_context.hpp"
#include "config/context/identity.hpp"

namespace lintavel {
namespace {

TEST(BuiltInContextTest, HoldsTheIdentityPackageAndIcons) {
  auto built = make_built_in_context(embedded_asset_record(), kProductWebAppOrigin);
  ASSERT_TRUE(built.ok()) << built.error();
  const BuiltInContext& context = *built;

  const auto& identity = context.configuration.identity;
  EXPECT_EQ(identity.product_name, "Lintavel");
  EXPECT_EQ(identity.version_text, "0.17.3");
  EXPECT_EQ(application_identifier(context), "ir.lintavel.desk");
  EXPECT_EQ(context.web_app_origin, "https://app.lintavel.ir");

  EXPECT_EQ(context.package.name, "Lintavel");
  EXPECT_EQ(package_version(context), (SemVer{0, 17, 3, {}, {}}));
  EXPECT_EQ(format_version(package_version(context)), *identity.version_text);
  EXPECT_EQ(context.package.authors, "you");
  EXPECT_EQ(context.package.description, "A Kesta App");
  EXPECT_EQ(context.package.short_name, "app");

  ASSERT_TRUE(context.window_icon.has_value());
  EXPECT_EQ(context.window_icon->width, 48u);
  EXPECT_EQ(context.window_icon->height, 48u);
  // 48 × 48 pixels × 4 bytes of RGBA gives 9216.
  EXPECT_EQ(context.window_icon->rgba.size(), 9216u);
  EXPECT_FALSE(context.application_icon.has_value());
  EXPECT_FALSE(context.tray_image.has_value());
  EXPECT_FALSE(context.plugin_scripts.has_value());
  EXPECT_EQ(embedded_tray_light_image().rgba.size(), 9216u);

  ASSERT_NE(context.assets, nullptr);
  EXPECT_TRUE(context.assets->lookup_asset("/index.html").has_value());
}

TEST(BuiltInContextTest, ConfigurationDeclaresFrontEndAndIconsButNoWindowsTrayOrPolicy) {
  auto built = make_built_in_context(embedded_asset_record(), kDevelopmentWebAppOrigin);
  ASSERT_TRUE(built.ok());
  const BuiltInConfig& config = built->configuration;
  EXPECT_EQ(built->web_app_origin, "http://localhost:3000");
  ASSERT_TRUE(config.build.dev_address.has_value());
  const WebUrl& dev = *config.build.dev_address;
  EXPECT_EQ(dev.href(), "http://localhost:3000/");
  EXPECT_EQ(dev.scheme(), "http");
  EXPECT_EQ(dev.hostname(), "localhost");
  EXPECT_EQ(dev.port_number(), 3000);
  EXPECT_EQ(dev.pathname(), "/");
  ASSERT_TRUE(config.build.frontend_paths.has_value());
  EXPECT_EQ(*config.build.frontend_paths,
            (std::vector<std::filesystem::path>{"./wrapper", "../public/logo.png",
                                                "../public/fonts/PeydaWebFaNum-Regular.woff2",
                                                "../public/fonts/PeydaWebFaNum-SemiBold.woff2"}));
  EXPECT_EQ(config.packaging.icon_files,
            (std::vector<std::string>{"icons/128x128.png", "icons/128x128@2x.png", "icons/512x512.png",
                                      "icons/icon.ico"}));
  // No windows, tray or content policy are declared, and policy_rewrite_exclusions holds its bool
  // alternative, false.
  EXPECT_EQ(config.packaging.runtime_mode, WebViewRuntimeMode::installed_runtime);
  EXPECT_TRUE(config.app.window_list.empty());
  EXPECT_FALSE(config.app.tray_settings.has_value());
  EXPECT_FALSE(config.app.content_policy.has_value());
  EXPECT_EQ(std::get<bool>(config.app.policy_rewrite_exclusions), false);
  EXPECT_TRUE(config.plugin_settings.empty());
}

// Result of one probe run; exit_code stays -1 and signal stays 0 when popen fails or the child is
// killed.
struct ProbeRun {
  int exit_code = -1;
  int signal = 0;
  std::string output;  // stdout and stderr together
};

ProbeRun run_probe(const std::string& mode) {
  // 2>&1 merges stderr into the pipe, so the probe's failure line is captured.
  const std::string command = std::string(LINTAVEL_CONTEXT_PROBE) + " " + mode + " 2>&1";
  ProbeRun run;
  FILE* pipe = popen(command.c_str(), "r");
  // If popen fails, the defaults are returned and the callers' expectations fail.
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  // popen runs the probe under a shell, which reports a killed child as 128 + the signal.
  if (WIFEXITED(status) && run.exit_code > 128) run.signal = run.exit_code - 128;
  // A signal reported directly is taken as is; through the shell, exit 134 becomes signal 6 above.
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

TEST(BuiltInContextTest, BuildsOnTheConfigurationThreadAndHandsTheRecordBack) {
  const ProbeRun run = run_probe("build");
  EXPECT_EQ(run.exit_code, 0);
  // The probe prints the formatted package version and the origin it built with.
  EXPECT_EQ(run.output, "0.17.3 http://localhost:3000\n");
}

TEST(BuiltInContextTest, AFailingBuildEndsTheProcessWithStatus101AndOneLine) {
  for (const char* mode : {"fail", "throw"}) {
    SCOPED_TRACE(mode);
    const ProbeRun run = run_probe(mode);
    // A returned error and a thrown exception both end the process with status 101 and the single
    // failure line.
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.output, std::string(kContextFailureLine) + "\n");
  }
}

TEST(BuiltInContextTest, RunningOutOfMemoryDuringTheBuildEndsTheProcessAtOnce) {
  const ProbeRun run = run_probe("out-of-memory");
  // A failed allocation on the configuration thread aborts at once: no failure line, and main
  // never reaches its "unreachable" print.
  EXPECT_EQ(run.signal, SIGABRT);
  EXPECT_EQ(run.output.find(kContextFailureLine), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("unreachable"), std::string::npos);
}

}  // namespace
}  // namespace lintavel
