// Crash-safe whole-file replacement: a reader finds the old file or the new one, never a torn one.
#pragma once

#include <string>
#include <string_view>

#include "base/io/io_error.hpp"

namespace lintavel {

// Replaces a file whole: the bytes go to a temporary file in the same folder, which is flushed
// to disk and renamed over the old one. Callers that may write one file from several threads
// serialise their calls themselves.
[[nodiscard]] IoStatus replace_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace lintavel
