// UTF-8 to code points and back, for the pattern matchers that work on code points.
#pragma once

#include <string>
#include <string_view>

namespace lintavel {

// Decodes UTF-8; every ill-formed sequence (including surrogates and overlongs) becomes one U+FFFD.
[[nodiscard]] std::u32string decode_utf8(std::string_view text);

// Appends the UTF-8 form of `code_point` (U+FFFD for a surrogate or a value past U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// The UTF-8 form of a run of code points.
[[nodiscard]] std::string encode_utf8(std::u32string_view code_points);

}  // namespace lintavel
