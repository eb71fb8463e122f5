/*
 * Resolves the application's data folder from an injected environment lookup without touching the
 * disk, and separately creates a folder on disk, turning OS errors into Status texts.
 */
#include "platform/app_data.hpp"

#include "base/io/io_error.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace lintavel {

EnvironmentLookup process_environment() {
  // The value is copied at once, so the result does not point into the process environment.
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
    // For example, HOME=/home/u and identifier app give /home/u/.local/share/app.
    return std::filesystem::path(*home) / ".local" / "share" / identifier;
  }
  return make_error("unknown path");
}

Status ensure_directory(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return make_error(io_error_text(io_error_from_os(error.value())));
  // A path that exists as something other than a directory is reported as ENOTDIR.
  if (!std::filesystem::is_directory(folder, error))
    return make_error(io_error_text(io_error_from_os(ENOTDIR)));
  return ok_status();
}

}  // namespace lintavel
