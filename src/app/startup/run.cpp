#include <string>

#include "app/startup/startup.hpp"

namespace lintavel {

void run(const LaunchSettings& settings) {
  auto builder = assemble_shell_builder(settings);
  ShellIdentity identity{"ir.lintavel.desk", "Lintavel"};
  auto error = run_shell(std::move(builder), std::move(identity));
  exit_fatally("error while running the Lintavel application: " + error.text);
}

}  // namespace lintavel
