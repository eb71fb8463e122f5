#include "base/glob/glob.hpp"

#include "base/utf8/utf8.hpp"

namespace lintavel {

namespace {

[[nodiscard]] bool is_separator(char32_t c) {
  return c == U'/' || c == U'\\';
}

// Literal comparison with the two separators counting as one character.
[[nodiscard]] bool same_char(char32_t a, char32_t b) {
  return a == b || (is_separator(a) && is_separator(b));
}

}  // namespace

Result<GlobPattern> compile_glob_pattern(std::string_view pattern) {
  const std::u32string chars = decode_utf8(pattern);
  GlobPattern compiled;
  compiled.text_ = std::string(pattern);
  using Kind = GlobPattern::Kind;
  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (c == U'?') {
      compiled.tokens_.push_back({Kind::any_char, 0, {}});
      ++i;
    } else if (c == U'*') {
      std::size_t run = 0;
      while (i + run < chars.size() && chars[i + run] == U'*') {
        ++run;
      }
      if (run == 1) {
        compiled.tokens_.push_back({Kind::any_run, 0, {}});
        i += 1;
        continue;
      }
      const bool starts_part = i == 0 || is_separator(chars[i - 1]);
      const std::size_t after = i + run;
      if (run > 2 || !starts_part || (after < chars.size() && !is_separator(chars[after]))) {
        return make_error("invalid glob pattern \"" + std::string(pattern) +
                          "\": \"**\" must stand alone between separators");
      }
      // The separator after "**" belongs to it, so "a/**/b" also matches "a/b". A separator that ends the
      // pattern must still be matched: "a/**/" takes "a/", whole parts, and a closing separator, which
      // is the one before "**" when there are no parts ("a/" as "a/b" above).
      if (after + 1 == chars.size()) {
        compiled.tokens_.push_back({Kind::any_parts_closed, 0, {}});
      } else {
        compiled.tokens_.push_back({Kind::any_parts, 0, {}});
      }
      i = after < chars.size() ? after + 1 : after;
    } else if (c == U'[') {
      std::size_t j = i + 1;
      const bool negated = j < chars.size() && chars[j] == U'!';
      if (negated) {
        ++j;
      }
      // A "]" right after the opening is a member, not the end.
      std::size_t close = j + 1;
      while (close < chars.size() && chars[close] != U']') {
        ++close;
      }
      if (j >= chars.size() || close >= chars.size()) {
        return make_error("invalid glob pattern \"" + std::string(pattern) + "\": unclosed \"[\"");
      }
      GlobPattern::Token token{negated ? Kind::any_except : Kind::any_within, 0, {}};
      std::size_t k = j;
      while (k < close) {
        if (k + 2 < close && chars[k + 1] == U'-') {
          token.ranges.push_back({chars[k], chars[k + 2]});
          k += 3;
        } else {
          token.ranges.push_back({chars[k], chars[k]});
          k += 1;
        }
      }
      compiled.tokens_.push_back(std::move(token));
      i = close + 1;
    } else {
      compiled.tokens_.push_back({Kind::literal, c, {}});
      ++i;
    }
  }
  compiled.exact_ = true;
  for (const GlobPattern::Token& token : compiled.tokens_) {
    if (token.kind != Kind::literal || is_separator(token.literal) || token.literal == 0xFFFD) {
      compiled.exact_ = false;
      break;
    }
  }
  return compiled;
}

bool GlobPattern::matches_with_wildcards(std::string_view text) const {
  const std::u32string chars = decode_utf8(text);
  std::vector<bool> failed((tokens_.size() + 1) * (chars.size() + 1));
  return match_from(0, chars, 0, failed);
}

bool GlobPattern::match_from(std::size_t token, std::u32string_view text, std::size_t pos,
                             std::vector<bool>& failed) const {
  const auto try_from = [&](std::size_t at_token, std::size_t at_pos) {
    auto known_failure = failed[at_token * (text.size() + 1) + at_pos];
    if (known_failure) return false;
    if (match_from(at_token, text, at_pos, failed)) return true;
    known_failure = true;
    return false;
  };
  for (; token < tokens_.size(); ++token) {
    const Token& t = tokens_[token];
    switch (t.kind) {
      case Kind::literal:
        if (pos >= text.size() || !same_char(t.literal, text[pos])) {
          return false;
        }
        ++pos;
        break;
      case Kind::any_char:
        if (pos >= text.size()) {
          return false;
        }
        ++pos;
        break;
      case Kind::any_within:
      case Kind::any_except: {
        if (pos >= text.size()) {
          return false;
        }
        const auto holds = [&t](char32_t c) {
          for (const ClassRange& range : t.ranges) {
            if (c >= range.first && c <= range.last) return true;
          }
          return false;
        };
        // A class takes "/" exactly when it takes "\", as a member or inside a range ("[Z-a]").
        const char32_t c = text[pos];
        const bool member = holds(c) || (is_separator(c) && (holds(U'/') || holds(U'\\')));
        if (member == (t.kind == Kind::any_except)) {
          return false;
        }
        ++pos;
        break;
      }
      case Kind::any_run:
        for (std::size_t end = text.size() + 1; end-- > pos;) {
          if (try_from(token + 1, end)) {
            return true;
          }
        }
        return false;
      case Kind::any_parts:
        if (token + 1 == tokens_.size()) {
          return true;
        }
        // Nothing, or whole parts each closed by a separator.
        if (try_from(token + 1, pos)) {
          return true;
        }
        for (std::size_t end = pos; end < text.size(); ++end) {
          if (is_separator(text[end]) && try_from(token + 1, end + 1)) {
            return true;
          }
        }
        return false;
      case Kind::any_parts_closed:
        // Always the last token: whole parts up to a separator that ends the text.
        return !text.empty() && is_separator(text.back());
    }
  }
  return pos == text.size();
}

}  // namespace lintavel
