// Whether a text holds nothing but Unicode white space (the White_Space property).
#pragma once

#include <string_view>

namespace lintavel {

// `text` must be valid UTF-8. The empty text is blank.
[[nodiscard]] bool is_blank_text(std::string_view text) noexcept;

}  // namespace lintavel
