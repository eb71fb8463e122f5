// Glob patterns over labels (window and web-view labels of the access policy), compiled once, matched often.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lintavel {

// A compiled glob: literals match case-sensitively, "/" and "\" count as the same character, "?" is one
// character, "*" any run, "[...]" / "[!...]" a class, and "**" alone between separators any run of whole
// parts. A match must use up both the pattern and the text (a separator that ends the pattern included).
class GlobPattern {
 public:
  [[nodiscard]] bool matches(std::string_view text) const {
    return exact_ ? text == text_ : matches_with_wildcards(text);
  }
  // The text the pattern was compiled from.
  [[nodiscard]] const std::string& text() const noexcept { return text_; }

 private:
  friend Result<GlobPattern> compile_glob_pattern(std::string_view pattern);

  [[nodiscard]] bool matches_with_wildcards(std::string_view text) const;

  enum class Kind : std::uint8_t {
    literal,
    any_char,
    any_run,
    any_parts,
    any_parts_closed,
    any_within,
    any_except
  };
  struct ClassRange {
    char32_t first;
    char32_t last;
  };
  struct Token {
    Kind kind;
    char32_t literal = 0;
    std::vector<ClassRange> ranges;  // for the two class kinds
  };

  // `failed` remembers the (token, position) pairs already known not to match, one bit each, so that
  // runs of "*" cost polynomial steps instead of trying every split again.
  [[nodiscard]] bool match_from(std::size_t token, std::u32string_view text, std::size_t pos,
                                std::vector<bool>& failed) const;

  std::string text_;
  std::vector<Token> tokens_;
  // A pattern of plain characters without separators matches only its own text, byte for byte.
  bool exact_ = false;
};

// Compiles `pattern` (UTF-8). Fails for an unclosed class or a "**" that is not a whole part.
[[nodiscard]] Result<GlobPattern> compile_glob_pattern(std::string_view pattern);

}  // namespace lintavel
