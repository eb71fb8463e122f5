#include <string>

#include "app/startup/startup.hpp"

namespace lintavel {

void run(std::string_view web_app_origin) {
  auto builder = assemble_shell_builder();
  // The main thread waits here; a configuration that cannot be built ends the process.
  auto context =
      std::make_shared<const BuiltInContext>(build_built_in_context(embedded_asset_record(), web_app_origin));
  ShellIdentity identity{std::string(application_identifier(*context)),
                         context->configuration.identity.product_name.value_or("Lintavel")};
  attach_built_in_context(builder, std::move(context));
  auto error = run_shell(std::move(builder), std::move(identity));
  exit_fatally("error while running the Lintavel application: " + error.text);
}

}  // namespace lintavel
