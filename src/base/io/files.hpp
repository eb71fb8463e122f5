// Whole-file reads and file removal, reporting failures as IoError values.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/io/io_error.hpp"
#include "base/utf8/utf8_lossy.hpp"  // is_valid_utf8, shared with the local pages

namespace lintavel {

// The whole file as bytes. Only a regular file is read (through symbolic links): a FIFO, socket or
// device in its place is refused without waiting on it.
[[nodiscard]] IoResult<std::string> read_file_bytes(const std::string& path);

// The whole file, which must be valid UTF-8.
[[nodiscard]] IoResult<std::string> read_text_file(const std::string& path);

// Success for a regular file's mode. A directory gives the system's "Is a directory"; a FIFO, socket,
// device or any other kind of node gives "not a regular file" and what it is.
[[nodiscard]] IoStatus require_regular_file(mode_t mode);

// Removes one file (never a folder). A file that is not there gives not_found whatever else the
// file system would refuse (a read-only one).
[[nodiscard]] IoStatus delete_file(const std::string& path);

[[nodiscard]] std::string join_path(std::string_view folder, std::string_view name);

}  // namespace lintavel
