// Whole-file reads and file removal, reporting failures as IoError values.
#pragma once

#include <string>
#include <string_view>

#include "base/io/io_error.hpp"
#include "base/utf8/utf8_lossy.hpp"  // is_valid_utf8, shared with the local pages

namespace lintavel {

// The whole file as bytes.
[[nodiscard]] IoResult<std::string> read_file_bytes(const std::string& path);

// The whole file, which must be valid UTF-8.
[[nodiscard]] IoResult<std::string> read_text_file(const std::string& path);

// Removes one file (never a folder).
[[nodiscard]] IoStatus delete_file(const std::string& path);

[[nodiscard]] std::string join_path(std::string_view folder, std::string_view name);

}  // namespace lintavel
