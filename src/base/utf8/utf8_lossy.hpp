// Turning arbitrary bytes into valid UTF-8 text, replacing what is not UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lintavel {

// `bytes` unchanged when it is valid UTF-8; otherwise each maximal ill-formed subpart becomes
// U+FFFD, as the Unicode Standard recommends (and as WHATWG's decoders do).
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// True when `bytes` is well-formed UTF-8, so `utf8_lossy` would give it back unchanged.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// `text` with each NUL character replaced by U+FFFD, for a text that goes on as a C string (or a
// D-Bus string, which cannot hold a NUL) and would otherwise end at its first NUL.
[[nodiscard]] std::string replace_nul_characters(std::string_view text);

}  // namespace lintavel
