// Crash-safe whole-file replacement: a reader finds the old file or the new one, never a torn one.
#pragma once

#include <string>
#include <string_view>

#include "base/io/io_error.hpp"

namespace lintavel {

// Replaces a file whole: the bytes go to a temporary file in the same folder, which is flushed
// to disk and renamed over the old one. The save does not change what the file is: a symbolic link
// stays a link and the file it leads to is replaced (in that file's folder); the new file keeps the
// old one's mode, and its owner where this process may set it; a file this process may not write,
// and a node that is no regular file (a FIFO, socket or device), are refused with the error and left
// as they are. Temporaries that earlier saves of the same file left behind (a process that died
// mid-save) are removed on the way. Callers that may write one file from several threads serialise
// their calls themselves.
[[nodiscard]] IoStatus replace_file_atomically(const std::string& path, std::string_view bytes);

// Removes what dead processes left of their saves of `path`, never the temporary of a save that
// a running process is making. Best effort: failures leave the temporaries for a later sweep.
void remove_stray_temporaries(const std::string& path);

}  // namespace lintavel
