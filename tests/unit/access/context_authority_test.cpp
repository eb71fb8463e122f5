/*
 * Checks that the built-in context builds its access authority for both the product and the
 * development web app origins, and that an origin that cannot be compiled into a pattern makes the
 * context build fail.
 */
#include <gtest/gtest.h>

#include "config/context/built_in_context.hpp"
#include "config/context/identity.hpp"

namespace lintavel {
namespace {

TEST(ContextAuthority, FollowsTheExecutablesWebAppOrigin) {
  for (std::string_view origin : {kProductWebAppOrigin, kDevelopmentWebAppOrigin}) {
    SCOPED_TRACE(origin);
    auto context = make_built_in_context(embedded_asset_record(), origin);
    ASSERT_TRUE(context.ok()) << context.error();
    const AccessAuthority& authority = context->authority;
    EXPECT_EQ(authority.catalogue().manifests.size(), 13u);
    EXPECT_EQ(authority.grants().allowed.size(), 117u);
    EXPECT_TRUE(authority.app_manifest_present());
    // Grant 1 is the web app grant, so its pattern follows the origin the context was built for.
    EXPECT_EQ(authority.grants().allowed.at("get_desktop_app_info")[1].origin.pattern_text(),
              std::string(origin) + "/*");
  }
}

// The context thread turns this failure into the fatal end with status 101.
TEST(ContextAuthority, OriginPatternThatDoesNotCompileFailsTheBuild) {
  auto context = make_built_in_context(embedded_asset_record(), "https://[app.lintavel.ir");
  EXPECT_FALSE(context.ok());
}

}  // namespace
}  // namespace lintavel
