// Where the application keeps its files: $XDG_DATA_HOME (or ~/.local/share) joined with its identifier.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lintavel {

// Reads one environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

[[nodiscard]] EnvironmentLookup process_environment();

// The folder, without touching the disk. Fails with "unknown path" when neither an absolute
// XDG_DATA_HOME nor HOME is set.
[[nodiscard]] Result<std::filesystem::path> resolve_app_data_folder(std::string_view identifier,
                                                                    const EnvironmentLookup& environment);

// Creates `folder` and its missing parents; an existing folder is success. Fails with the system's
// message followed by " (os error N)".
[[nodiscard]] Status ensure_directory(const std::filesystem::path& folder);

}  // namespace lintavel
