// The URL Pattern tokenizer: splits a pattern string into the tokens the pattern parsers read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lintavel::urlpattern {

enum class TokenType : std::uint8_t {
  open,            // "{"
  close,           // "}"
  regexp,          // "(...)"
  name,            // ":name"
  character,       // any other code point
  escaped_char,    // "\" and a code point
  other_modifier,  // "?" or "+"
  asterisk,        // "*"
  end,
  invalid_char,  // only under the lenient policy
};

enum class TokenizePolicy : std::uint8_t { strict, lenient };

struct Token {
  TokenType type = TokenType::invalid_char;
  std::size_t index = 0;  // code point index in the input
  std::string value;      // UTF-8
};

// Tokenizes `input` (code points). The strict policy fails on what the lenient one marks invalid.
[[nodiscard]] Result<std::vector<Token>> tokenize_pattern(std::u32string_view input, TokenizePolicy policy);

// True when `c` may start (`first`) or continue a group name.
[[nodiscard]] bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace lintavel::urlpattern
