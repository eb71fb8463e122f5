// A headless shell assembled and set up the way the product starts.
#pragma once

#include <memory>
#include <string>

#include "app/startup/startup.hpp"
#include "platform/headless/shell/headless_shell.hpp"

namespace lintavel::testing_support {

inline std::shared_ptr<const BuiltInContext> test_context(std::string origin) {
  auto context = make_built_in_context(embedded_asset_record(), origin);
  return std::make_shared<const BuiltInContext>(std::move(context).value());
}

// The product's builder on the headless layer; set-up has not run yet.
inline std::unique_ptr<HeadlessShell> assembled_shell(const std::string& origin = "https://app.lintavel.ir") {
  auto builder = assemble_shell_builder();
  attach_built_in_context(builder, test_context(origin));
  return std::make_unique<HeadlessShell>(std::move(builder), ShellIdentity{"ir.lintavel.desk", "Lintavel"});
}

inline WebUrl url(const std::string& text) {
  return parse_web_url(text).value();
}

}  // namespace lintavel::testing_support
