/*
 * Splits a pattern string, already decoded to code points, into tokens for the pattern parser: one
 * pass classifies each code point as a modifier, brace, escape, name start, regexp start or plain
 * character, and helper scans consume names and regexps whole. index_ marks where the current
 * token starts and next_index_ is the read cursor; add_token records the token at index_ with its
 * text re-encoded as UTF-8 and moves index_ on. Malformed input stops the run with an error under
 * the strict policy, or otherwise becomes an invalid_char token and scanning continues. A
 * successful run always ends with an empty end token.
 */
#include "base/urlpattern/pattern_tokenizer.hpp"

#include <unicode/uchar.h>

#include "base/utf8/utf8.hpp"

namespace lintavel::urlpattern {

namespace {

class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek_and_get_next_code_point(index_);
      if (code_point_ == U'*') {
        add_token_with_default_position_and_length(TokenType::asterisk);
        continue;
      }
      if (code_point_ == U'+' || code_point_ == U'?') {
        add_token_with_default_position_and_length(TokenType::other_modifier);
        continue;
      }
      if (code_point_ == U'\\') {
        // A backslash as the last code point has nothing to escape; leniently, the backslash alone
        // becomes invalid_char.
        if (index_ == input_.size() - 1) {
          if (!process_tokenizing_error(next_index_, index_)) {
            return error_;
          }
          continue;
        }
        // The token starts at the backslash, but its value is only the code point after it.
        const std::size_t escaped_index = next_index_;
        get_next_code_point();
        add_token_with_default_length(TokenType::escaped_char, next_index_, escaped_index);
        continue;
      }
      if (code_point_ == U'{') {
        add_token_with_default_position_and_length(TokenType::open);
        continue;
      }
      if (code_point_ == U'}') {
        add_token_with_default_position_and_length(TokenType::close);
        continue;
      }
      if (code_point_ == U':') {
        if (!tokenize_name()) {
          return error_;
        }
        continue;
      }
      if (code_point_ == U'(') {
        if (!tokenize_regexp()) {
          return error_;
        }
        continue;
      }
      add_token_with_default_position_and_length(TokenType::character);
    }
    add_token_with_default_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  // The name runs from after the colon to the first code point that cannot continue it and
  // excludes the colon; with no valid first code point, the colon alone is the error span.
  bool tokenize_name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next_code_point(name_position);
      if (!is_valid_name_code_point(code_point_, name_position == name_start)) {
        break;
      }
      name_position = next_index_;
    }
    if (name_position <= name_start) {
      return process_tokenizing_error(name_start, index_);
    }
    add_token_with_default_length(TokenType::name, name_position, name_start);
    return true;
  }

  // Scans to the ")" matching the opening one: every code point must be ASCII, the text may not
  // begin with "?", and an escape takes the next code point along, so an escaped parenthesis
  // leaves the depth alone. Any failure spans only the "(", so lenient scanning resumes right
  // after it.
  bool tokenize_regexp() {
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    while (regexp_position < input_.size()) {
      seek_and_get_next_code_point(regexp_position);
      if (code_point_ > 0x7F) {
        return process_tokenizing_error(regexp_start, index_);
      }
      if (regexp_position == regexp_start && code_point_ == U'?') {
        return process_tokenizing_error(regexp_start, index_);
      }
      if (code_point_ == U'\\') {
        if (regexp_position == input_.size() - 1) {
          return process_tokenizing_error(regexp_start, index_);
        }
        get_next_code_point();
        if (code_point_ > 0x7F) {
          return process_tokenizing_error(regexp_start, index_);
        }
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        --depth;
        if (depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        if (regexp_position == input_.size() - 1) {
          return process_tokenizing_error(regexp_start, index_);
        }
        // Only non-capturing and assertion groups: a capture would shift the group numbering.
        const std::size_t temporary_position = next_index_;
        get_next_code_point();
        if (code_point_ != U'?') {
          return process_tokenizing_error(regexp_start, index_);
        }
        // Rewinds so the "?" is scanned on the next pass as an ordinary code point; the
        // start-of-regexp check no longer applies to it.
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    if (depth != 0) {
      return process_tokenizing_error(regexp_start, index_);
    }
    // Minus one drops the closing ")": for "(a+)" the span from after "(" to after ")" is 3,
    // giving length 2 and value "a+"; "()" gives 0 and is refused.
    const std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) {
      return process_tokenizing_error(regexp_start, index_);
    }
    add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
    return true;
  }

  // No bounds check: every caller reads only when next_index_ is known to lie inside the input.
  void get_next_code_point() {
    code_point_ = input_[next_index_];
    ++next_index_;
  }

  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  // The token index is a code point offset into the decoded input, the same offset that error
  // messages report.
  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    tokens_.push_back(Token{type, index_, encode_utf8(input_.substr(value_position, value_length))});
    index_ = next_position;
  }

  void add_token_with_default_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // False when the policy is strict and tokenizing must stop with `error_`.
  bool process_tokenizing_error(std::size_t next_position, std::size_t value_position) {
    if (policy_ == TokenizePolicy::strict) {
      error_ =
          make_error("invalid URL pattern: unexpected character at index " + std::to_string(value_position));
      return false;
    }
    add_token_with_default_length(TokenType::invalid_char, next_position, value_position);
    return true;
  }

  // A view of the caller's code points, which must outlive the tokenizer.
  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  Error error_;
};

}  // namespace

// "$" is allowed anywhere; a name starts with "_" or an ID_Start code point and continues with
// ZWNJ, ZWJ or ID_Continue, so a digit can never start a name.
bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == U'$') {
    return true;
  }
  if (first) {
    return c == U'_' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START) != 0;
  }
  return c == 0x200C || c == 0x200D || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE) != 0;
}

Result<std::vector<Token>> tokenize_pattern(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace lintavel::urlpattern
