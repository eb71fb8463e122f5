/*
 * Turns a component's pattern string into a list of parts and turns part lists back into text.
 * parse_pattern_string decodes the UTF-8 input, tokenizes it strictly and hands the tokens to
 * PatternParser. PatternParser walks the tokens once, gathering adjacent literal text in a pending
 * buffer and flushing it as one encoded fixed-text part whenever a group, a braced block or the
 * end is reached. Each group becomes a part with a name, prefix, suffix and modifier; segment and
 * full wildcards get their own types and an empty value. generate_pattern_string writes parts back
 * as a pattern string that re-parses to the same parts, adding braces and escapes where neighbours
 * would merge, and generate_regexp_source builds an anchored regular expression with one capturing
 * group per non-fixed part.
 */
#include "base/urlpattern/pattern_parser.hpp"

#include <algorithm>
#include <optional>

#include "base/urlpattern/pattern_tokenizer.hpp"
#include "base/utf8/utf8.hpp"

namespace lintavel::urlpattern {

namespace {

// Matched as exact text in add_part, so a written "(.*)" and a bare "*" produce the same
// full_wildcard part.
constexpr std::string_view kFullWildcardRegexp = ".*";

[[nodiscard]] bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Decodes the whole text only to read its first code point; an empty text gives 0, which is no
// name code point, so callers see no clash.
[[nodiscard]] char32_t first_code_point(std::string_view text) {
  const std::u32string decoded = decode_utf8(text);
  return decoded.empty() ? 0 : decoded.front();
}

class PatternParser {
 public:
  // Options and callback are held by reference and must outlive the parser; the segment wildcard
  // is built once for the comparisons in add_part.
  PatternParser(std::vector<Token> tokens, const PatternOptions& options, const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  // Each pass consumes one construct: an inline group (optional character, then a name and/or
  // regexp, or a lone "*"), one plain or escaped character, a braced block, or the end token. Any
  // other token, such as a stray "}" or "+", reaches the last branch, where consume_required(end)
  // fails with that token's index.
  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        // The character before a group is its prefix only when it equals the component prefix, as
        // "/" before ":id" in a pathname; any other, like "-" in "-:id", joins the pending fixed
        // text.
        std::string prefix = char_token != nullptr ? char_token->value : std::string();
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        if (Status status = maybe_add_part_from_pending_fixed_value(); !status) {
          return std::move(status).take_error();
        }
        // After a name, a "*" was not taken as a wildcard, so here it becomes the zero_or_more
        // modifier: ":id*" repeats the segment.
        const Token* modifier = try_consume_modifier();
        if (Status status = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !status) {
          return std::move(status).take_error();
        }
        continue;
      }
      // A character not followed by a group, or an escaped character, only extends the pending
      // text, so adjacent literals become one fixed-text part.
      const Token* fixed_token = char_token;
      if (fixed_token == nullptr) {
        fixed_token = try_consume(TokenType::escaped_char);
      }
      if (fixed_token != nullptr) {
        pending_fixed_value_ += fixed_token->value;
        continue;
      }
      // Unlike the inline form, the literal text after "{" is kept as the prefix whatever it is,
      // and the text before "}" becomes the suffix.
      if (try_consume(TokenType::open) != nullptr) {
        const std::string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        const std::string suffix = consume_text();
        if (Status status = consume_required(TokenType::close); !status) {
          return std::move(status).take_error();
        }
        const Token* modifier = try_consume_modifier();
        if (Status status = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !status) {
          return std::move(status).take_error();
        }
        continue;
      }
      // Only the end token can be consumed here; flushing first turns trailing literal text into
      // its own part. The end token is last, so the loop then stops.
      if (Status status = maybe_add_part_from_pending_fixed_value(); !status) {
        return std::move(status).take_error();
      }
      if (Status status = consume_required(TokenType::end); !status) {
        return std::move(status).take_error();
      }
    }
    return std::move(parts_);
  }

 private:
  // Advances only on a match, so a failed probe leaves the position for the next probe; returned
  // pointers stay valid because tokens_ is never resized after construction.
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) {
      return nullptr;
    }
    return &tokens_[index_++];
  }

  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::other_modifier)) {
      return token;
    }
    return try_consume(TokenType::asterisk);
  }

  // A "*" is a full wildcard only with neither a name nor a regexp; otherwise it stays for
  // try_consume_modifier.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::regexp);
    if (name_token == nullptr && token == nullptr) {
      token = try_consume(TokenType::asterisk);
    }
    return token;
  }

  // Reports the code point offset of the offending token in the decoded input, or 0 once the
  // tokens are exhausted.
  Status consume_required(TokenType type) {
    if (try_consume(type) == nullptr) {
      const std::size_t at = index_ < tokens_.size() ? tokens_[index_].index : 0;
      return make_error("invalid URL pattern: unexpected token at index " + std::to_string(at));
    }
    return ok_status();
  }

  // Stops at the first token that is neither plain nor escaped; an escaped character contributes
  // only the code point after its backslash.
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::character);
      if (token == nullptr) {
        token = try_consume(TokenType::escaped_char);
      }
      if (token == nullptr) {
        return result;
      }
      result += token->value;
    }
  }

  // The pending text is encoded as a whole; on failure it is left unchanged and the error goes
  // back to run.
  Status maybe_add_part_from_pending_fixed_value() {
    if (pending_fixed_value_.empty()) {
      return ok_status();
    }
    Result<std::string> encoded = encode_(pending_fixed_value_);
    if (!encoded) {
      return std::move(encoded).take_error();
    }
    pending_fixed_value_.clear();
    parts_.push_back(Part{PartType::fixed_text, std::move(encoded).value(), PartModifier::none, {}, {}, {}});
    return ok_status();
  }

  Status add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                  const std::string& suffix, const Token* modifier_token) {
    // Token values other than "?", "*" and "+" leave the modifier at none.
    PartModifier modifier = PartModifier::none;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = PartModifier::optional;
      } else if (modifier_token->value == "*") {
        modifier = PartModifier::zero_or_more;
      } else if (modifier_token->value == "+") {
        modifier = PartModifier::one_or_more;
      }
    }
    // A braced block with only literal text and no modifier, like "{abc}", is plain fixed text and
    // merges with what is pending.
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == PartModifier::none) {
      pending_fixed_value_ += prefix;
      return ok_status();
    }
    if (Status status = maybe_add_part_from_pending_fixed_value(); !status) {
      return status;
    }
    // "{abc}?" becomes one fixed-text part carrying the modifier; an empty block such as "{}?"
    // adds nothing.
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      if (prefix.empty()) {
        return ok_status();
      }
      Result<std::string> encoded = encode_(prefix);
      if (!encoded) {
        return std::move(encoded).take_error();
      }
      parts_.push_back(Part{PartType::fixed_text, std::move(encoded).value(), modifier, {}, {}, {}});
      return ok_status();
    }
    std::string regexp_value;
    if (regexp_or_wildcard == nullptr) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::asterisk) {
      regexp_value = kFullWildcardRegexp;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    // A written regexp equal to the segment wildcard text (for a pathname "[^\/]+?") is typed as a
    // segment wildcard too; only other regexps keep their value.
    PartType type = PartType::regexp;
    if (regexp_value == segment_wildcard_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    // Unnamed groups are numbered from 0 in order; the counter grows only for them. A name cannot
    // start with a digit, so these never equal a written name, and generate_pattern_string relies
    // on the leading digit to tell them apart.
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    // Fixed-text parts have an empty name and every group name is non-empty, so only group names
    // can collide.
    const bool duplicate =
        std::any_of(parts_.begin(), parts_.end(), [&](const Part& part) { return part.name == name; });
    if (duplicate) {
      return make_error("invalid URL pattern: duplicate group name \"" + name + "\"");
    }
    // Prefix and suffix pass through the same encoding as fixed text, even when empty; a failure
    // on either leaves no part added.
    Result<std::string> encoded_prefix = encode_(prefix);
    if (!encoded_prefix) {
      return std::move(encoded_prefix).take_error();
    }
    Result<std::string> encoded_suffix = encode_(suffix);
    if (!encoded_suffix) {
      return std::move(encoded_suffix).take_error();
    }
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(encoded_prefix).value(), std::move(encoded_suffix).value()});
    return ok_status();
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  // Literal text gathered since the last part, not yet encoded.
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
};

}  // namespace

// Default options have neither delimiter nor prefix; hostnames split on "." with no prefix,
// pathnames use "/" for both.
PatternOptions default_pattern_options() {
  return PatternOptions{};
}
PatternOptions hostname_pattern_options() {
  return PatternOptions{".", "", false};
}
PatternOptions pathname_pattern_options() {
  return PatternOptions{"/", "/", false};
}

// For a pathname this gives "[^\/]+?"; with an empty delimiter it gives "[^]+?", which in
// ECMAScript matches any code point.
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

namespace {

// Works byte by byte on UTF-8: every special character is ASCII, so bytes of multi-byte sequences,
// all at or above 0x80, are never escaped.
std::string escape_characters(std::string_view input, std::string_view special) {
  std::string result;
  result.reserve(input.size());
  for (const char c : input) {
    if (special.find(c) != std::string_view::npos) {
      result.push_back('\\');
    }
    result.push_back(c);
  }
  return result;
}

}  // namespace

std::string escape_pattern_string(std::string_view input) {
  return escape_characters(input, "+*?:{}()\\");
}

std::string escape_regexp_string(std::string_view input) {
  return escape_characters(input, ".+*?^${}()[]|/\\");
}

std::string_view modifier_to_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::zero_or_more:
      return "*";
    case PartModifier::optional:
      return "?";
    case PartModifier::one_or_more:
      return "+";
    case PartModifier::none:
      break;
  }
  return "";
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode) {
  // Strict tokenizing makes any malformed character an error here rather than an invalid_char
  // token.
  Result<std::vector<Token>> tokens = tokenize_pattern(decode_utf8(input), TokenizePolicy::strict);
  if (!tokens) {
    return std::move(tokens).take_error();
  }
  return PatternParser(std::move(tokens).value(), options, encode).run();
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += '{';
      result += escape_pattern_string(part.value);
      result += '}';
      result += modifier_to_string(part.modifier);
      continue;
    }
    // A numeric name marks an unnamed group; it is not printed, so such a group is written by its
    // regexp or "*" alone.
    const bool custom_name = part.name.empty() || !is_ascii_digit(part.name.front());
    // Braces are needed for a suffix, or for a prefix the parser would not recognise inline.
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // A named segment wildcard followed directly by another part could absorb it: fixed text
    // starting with a name character lengthens the name (":id" then "x" reads as ":idx"), and an
    // unnamed group becomes its regexp (":a" then "(x)" reads as ":a(x)").
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping = is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name.front());
      }
    }
    // Written inline, a prefixless group after fixed text ending in the component prefix would
    // take that character as its prefix on re-parsing, so pathname "/" then ":id" is written
    // "/{:id}".
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::fixed_text && !previous->value.empty() && !options.prefix.empty() &&
        previous->value.ends_with(options.prefix)) {
      needs_grouping = true;
    }
    if (needs_grouping) {
      result += '{';
    }
    result += escape_pattern_string(part.prefix);
    if (custom_name) {
      result += ':';
      result += part.name;
    }
    if (part.type == PartType::regexp) {
      result += '(';
      result += part.value;
      result += ')';
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += '(';
      result += segment_wildcard_regexp(options);
      result += ')';
    } else if (part.type == PartType::full_wildcard) {
      // A bare "*" right after a group without a modifier would be read as that group's modifier,
      // so there it is written "(.*)"; named full wildcards always give ":name(.*)".
      if (!custom_name &&
          (previous == nullptr || previous->type == PartType::fixed_text ||
           previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
        result += '*';
      } else {
        result += '(';
        result += kFullWildcardRegexp;
        result += ')';
      }
    }
    // The backslash keeps the suffix's first character out of the name: name "id" with suffix "x"
    // is written "{:id\x}".
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += '\\';
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) {
      result += '}';
    }
    result += modifier_to_string(part.modifier);
  }
  return result;
}

// Each non-fixed part adds exactly one capturing group, in part order; fixed text and inner
// repetition use non-capturing groups.
std::string generate_regexp_source(const std::vector<Part>& parts, const PatternOptions& options) {
  const std::string segment = segment_wildcard_regexp(options);
  std::string result = "^";
  for (const Part& part : parts) {
    const std::string_view modifier = modifier_to_string(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")";
        result += modifier;
      }
      continue;
    }
    std::string regexp_value = part.value;
    if (part.type == PartType::segment_wildcard) {
      regexp_value = segment;
    } else if (part.type == PartType::full_wildcard) {
      regexp_value = kFullWildcardRegexp;
    }
    // For "*" and "+" the repeat goes inside the capture, so the group holds all repetitions
    // rather than only the last one.
    const bool single = part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        result += "(" + regexp_value + ")";
        result += modifier;
      } else {
        result += "((?:" + regexp_value + ")";
        result += modifier;
        result += ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")";
      result += modifier;
      continue;
    }
    // The capture holds the first value plus each further suffix, prefix and value, i.e. all
    // values joined by their separators. Pathname "/:id+" gives
    // "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))"; "*" appends "?" so the whole run may be absent.
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" + regexp_value +
              "))*)" + suffix + ")";
    if (part.modifier == PartModifier::zero_or_more) {
      result += "?";
    }
  }
  result += "$";
  return result;
}

}  // namespace lintavel::urlpattern
