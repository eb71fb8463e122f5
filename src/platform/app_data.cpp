#include "platform/app_data.hpp"

#include <cstdlib>
#include <system_error>

namespace lintavel {

EnvironmentLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Result<std::filesystem::path> resolve_app_data_folder(std::string_view identifier,
                                                      const EnvironmentLookup& environment) {
  // The XDG base directory rules: a relative XDG_DATA_HOME is invalid and ignored.
  if (auto data_home = environment("XDG_DATA_HOME");
      data_home && !data_home->empty() && (*data_home)[0] == '/') {
    return std::filesystem::path(*data_home) / identifier;
  }
  if (auto home = environment("HOME"); home && !home->empty() && (*home)[0] == '/') {
    return std::filesystem::path(*home) / ".local" / "share" / identifier;
  }
  return make_error("unknown path");
}

Status ensure_directory(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return make_error(error.message() + " (os error " + std::to_string(error.value()) + ")");
  }
  if (!std::filesystem::is_directory(folder, error)) {
    const auto code = std::make_error_code(std::errc::not_a_directory);
    return make_error(code.message() + " (os error " + std::to_string(code.value()) + ")");
  }
  return ok_status();
}

}  // namespace lintavel
