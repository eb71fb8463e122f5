// Whole-file reads and crash-safe whole-file replacement, with the system's I/O error texts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lintavel {

// The display text of an operating-system error: its message, then " (os error N)".
[[nodiscard]] std::string io_error_text(int os_error);

// Creates a directory and every missing parent; an existing directory is success.
[[nodiscard]] Status ensure_directory(const std::filesystem::path& directory);

// Reads a whole file. Success without a value means the file does not exist.
[[nodiscard]] Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path);

// Replaces a file whole: the bytes go to a temporary file in the same folder, which is flushed
// to disk and renamed over the old one, so a crash leaves either the old or the new file.
// Callers that may write one file from several threads serialise their calls themselves.
[[nodiscard]] Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lintavel
