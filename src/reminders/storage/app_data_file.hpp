// The full path of one of the application's own files in its data folder, creating the folder first.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell.hpp"

namespace lintavel {

// Fails with "unknown path" when the folder is unknown, or with the file error's text.
[[nodiscard]] Result<std::string> app_data_file_path(const ShellHandle& handle, std::string_view file_name);

// Replaces the file whole, reporting a failure as the file error's text.
[[nodiscard]] Status write_app_data_file(const std::string& path, std::string_view bytes);

}  // namespace lintavel
