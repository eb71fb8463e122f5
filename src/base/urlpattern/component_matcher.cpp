#include "base/urlpattern/component_matcher.hpp"

#include <unicode/uchar.h>

#include <array>

namespace lintavel::urlpattern {

namespace {

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
[[nodiscard]] std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0U) {
    return 4;
  }
  if (lead >= 0xE0U) {
    return 3;
  }
  if (lead >= 0xC0U) {
    return 2;
  }
  return 1;
}

[[nodiscard]] std::size_t next_position(std::string_view text, std::size_t pos) {
  return std::min(text.size(), pos + sequence_length(static_cast<unsigned char>(text[pos])));
}

[[nodiscard]] std::size_t previous_position(std::string_view text, std::size_t pos) {
  do {
    --pos;
  } while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0U) == 0x80U);
  return pos;
}

[[nodiscard]] char32_t decode_at(std::string_view text, std::size_t pos, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (length == 1) {
    return lead;
  }
  char32_t value = lead & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6U) | (static_cast<unsigned char>(text[pos + i]) & 0x3FU);
  }
  return value;
}

// "." of a regular expression stops at line terminators: LF, CR, U+2028 and U+2029.
[[nodiscard]] bool is_line_terminator_at(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c == '\n' || c == '\r') {
    return true;
  }
  return c == 0xE2U && pos + 2 < text.size() && text[pos + 1] == '\x80' &&
         (text[pos + 2] == '\xA8' || text[pos + 2] == '\xA9');
}

// Where `literal` ends when it matches `text` at `pos`; simple case folding when `ignore_case`.
[[nodiscard]] std::optional<std::size_t> match_literal(std::string_view text, std::size_t pos,
                                                       std::string_view literal, bool ignore_case) {
  if (!ignore_case) {
    if (text.substr(pos, literal.size()) == literal) {
      return pos + literal.size();
    }
    return std::nullopt;
  }
  std::size_t i = 0;
  while (i < literal.size()) {
    if (pos >= text.size()) {
      return std::nullopt;
    }
    const std::size_t literal_length = std::min(literal.size() - i, sequence_length(literal[i]));
    const std::size_t text_length = std::min(text.size() - pos, sequence_length(text[pos]));
    const char32_t a = decode_at(literal, i, literal_length);
    const char32_t b = decode_at(text, pos, text_length);
    if (a != b && u_foldCase(static_cast<UChar32>(a), U_FOLD_CASE_DEFAULT) !=
                      u_foldCase(static_cast<UChar32>(b), U_FOLD_CASE_DEFAULT)) {
      return std::nullopt;
    }
    i += literal_length;
    pos += text_length;
  }
  return pos;
}

// Regexp groups are written for the standard's Unicode sets mode; std::regex reads an older dialect.
// What the two would read differently is refused rather than matched with another meaning: a letter
// escape that names no escape (an error in that mode, the letter itself for std::regex) and the set
// operations of classes (nested classes, "--", "&&").
[[nodiscard]] std::optional<std::string> regexp_dialect_problem(std::string_view source) {
  constexpr std::string_view kEscapeLetters = "fnrtvcdDsSwWbBxukpPq";
  bool in_class = false;
  bool in_bounds = false;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    // std::regex reads repetition bounds ("{n,m}") into a long without an overflow check.
    if (!in_class && (c == '{' || c == '}')) {
      in_bounds = c == '{';
    }
    digits = (in_bounds && c >= '0' && c <= '9') ? digits + 1 : 0;
    if (digits > 9) {
      return "repetition bound too large";
    }
    if (c == '\\' && i + 1 < source.size()) {
      const char escaped = source[i + 1];
      const bool letter = (escaped >= 'a' && escaped <= 'z') || (escaped >= 'A' && escaped <= 'Z');
      if (letter && kEscapeLetters.find(escaped) == std::string_view::npos) {
        return "unknown escape";
      }
      ++i;
      continue;
    }
    if (!in_class) {
      in_class = c == '[';
      continue;
    }
    if (c == ']') {
      in_class = false;
    } else if (c == '[' || source.substr(i, 2) == "--" || source.substr(i, 2) == "&&") {
      return "class set operations are not supported";
    }
  }
  return std::nullopt;
}

}  // namespace

// One matching attempt. Mirrors the backtracking order of the regular expression the part list stands
// for, so groups capture what that expression would capture.
class ComponentMatcher::Run {
 public:
  Run(const ComponentMatcher& matcher, std::string_view input, GroupSpan* groups)
      : matcher_(matcher), input_(input), groups_(groups) {}

  bool from(std::size_t index, std::size_t pos) {
    if (index == matcher_.steps_.size()) {
      return pos == input_.size();
    }
    const Step& step = matcher_.steps_[index];
    if (step.kind == Kind::fixed_text) {
      return fixed_text(step, index, pos);
    }
    GroupSpan& group = groups_[step.group];
    const bool repeated =
        step.modifier == PartModifier::zero_or_more || step.modifier == PartModifier::one_or_more;
    const bool optional =
        step.modifier == PartModifier::optional || step.modifier == PartModifier::zero_or_more;
    const auto then = [&](std::size_t begin, std::size_t end, std::size_t next) {
      group = GroupSpan{begin, end, true};
      return from(index + 1, next);
    };
    bool found = false;
    if (step.prefix.empty() && step.suffix.empty()) {
      if (!repeated) {
        // "(R)" or "(R)?": an optional iteration that matches nothing does not count.
        found = inner(step.kind, pos, [&](std::size_t end) {
          return (step.modifier == PartModifier::none || end > pos) && then(pos, end, end);
        });
      } else {
        // "((?:R)*)" or "((?:R)+)": only the end of the run matters for the group.
        std::vector<bool> visited(input_.size() + 1, false);
        const auto emit = [&](std::size_t end) { return then(pos, end, end); };
        if (step.modifier == PartModifier::one_or_more) {
          found = inner(step.kind, pos, [&](std::size_t end) { return repeat(step, end, visited, emit); });
        } else {
          found = repeat(step, pos, visited, emit);
        }
      }
    } else {
      const std::optional<std::size_t> start = literal(pos, step.prefix);
      if (start) {
        if (!repeated) {
          // "(?:P(R)S)" or "(?:P(R)S)?".
          found = inner(step.kind, *start, [&](std::size_t end) {
            const std::optional<std::size_t> after = literal(end, step.suffix);
            return after && then(*start, end, *after);
          });
        } else {
          // "(?:P((?:R)(?:SP(?:R))*)S)" with "?" after it for zero or more.
          std::vector<bool> visited(input_.size() + 1, false);
          const auto emit = [&](std::size_t end) {
            const std::optional<std::size_t> after = literal(end, step.suffix);
            return after && then(*start, end, *after);
          };
          found = inner(step.kind, *start, [&](std::size_t end) { return repeat(step, end, visited, emit); });
        }
      }
    }
    if (found) {
      return true;
    }
    if (optional) {
      group = GroupSpan{};
      return from(index + 1, pos);
    }
    return false;
  }

 private:
  std::optional<std::size_t> literal(std::size_t pos, std::string_view text) const {
    return match_literal(input_, pos, text, matcher_.ignore_case_);
  }

  bool fixed_text(const Step& step, std::size_t index, std::size_t pos) {
    switch (step.modifier) {
      case PartModifier::none: {
        const std::optional<std::size_t> end = literal(pos, step.value);
        return end && from(index + 1, *end);
      }
      case PartModifier::optional: {
        const std::optional<std::size_t> end = literal(pos, step.value);
        if (end && *end > pos && from(index + 1, *end)) {
          return true;
        }
        return from(index + 1, pos);
      }
      case PartModifier::zero_or_more:
      case PartModifier::one_or_more: {
        // Greedy: every repetition the text allows, then fewer.
        std::vector<std::size_t> ends{pos};
        while (true) {
          const std::optional<std::size_t> end = literal(ends.back(), step.value);
          if (!end || *end == ends.back()) {
            break;
          }
          ends.push_back(*end);
        }
        const std::size_t minimum = step.modifier == PartModifier::one_or_more ? 1 : 0;
        for (std::size_t count = ends.size(); count-- > minimum;) {
          if (from(index + 1, ends[count])) {
            return true;
          }
        }
        return false;
      }
    }
    return false;
  }

  // The ends of one match of a wildcard from `start`, one at a time, in the order the expression tries them.
  class Ends {
   public:
    Ends(std::string_view input, std::string_view delimiter, Kind kind, std::size_t start)
        : input_(input), delimiter_(delimiter), kind_(kind), start_(start), current_(start) {
      if (kind_ == Kind::full_wildcard) {
        while (current_ < input_.size() && !is_line_terminator_at(input_, current_)) {
          current_ = next_position(input_, current_);
        }
      }
    }

    std::optional<std::size_t> next() {
      if (kind_ == Kind::segment_wildcard) {
        // "[^d]+?": lazy, at least one code point, none of them the delimiter.
        if (current_ >= input_.size() ||
            (!delimiter_.empty() && input_.substr(current_).starts_with(delimiter_))) {
          return std::nullopt;
        }
        current_ = next_position(input_, current_);
        return current_;
      }
      // ".*": greedy, from the first line terminator back to the start.
      if (first_) {
        first_ = false;
        return current_;
      }
      if (current_ == start_) {
        return std::nullopt;
      }
      current_ = previous_position(input_, current_);
      return current_;
    }

   private:
    std::string_view input_;
    std::string_view delimiter_;
    Kind kind_;
    std::size_t start_;
    std::size_t current_;
    bool first_ = true;
  };

  template <typename Next>
  bool inner(Kind kind, std::size_t pos, const Next& next) const {
    Ends ends(input_, matcher_.delimiter_, kind, pos);
    while (const std::optional<std::size_t> end = ends.next()) {
      if (next(*end)) {
        return true;
      }
    }
    return false;
  }

  // Further non-empty repetitions of "suffix, prefix, wildcard" after `pos` (both texts empty for a bare
  // wildcard): as deep as they go first, then each shorter run, then stopping at `pos`. A position already
  // explored yields nothing new, so it is not explored again. Depth-first on a stack of our own: a path
  // of many segments must not exhaust the thread's stack.
  template <typename Emit>
  bool repeat(const Step& step, std::size_t pos, std::vector<bool>& visited, const Emit& emit) const {
    struct Frame {
      std::size_t pos;
      std::optional<Ends> ends;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{pos, std::nullopt});
    bool entered = false;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (!entered) {
        if (visited[frame.pos]) {
          stack.pop_back();
          entered = true;
          continue;
        }
        visited[frame.pos] = true;
        if (const std::optional<std::size_t> after_suffix = literal(frame.pos, step.suffix)) {
          if (const std::optional<std::size_t> after_prefix = literal(*after_suffix, step.prefix)) {
            frame.ends.emplace(input_, matcher_.delimiter_, step.kind, *after_prefix);
          }
        }
      }
      entered = true;
      if (frame.ends) {
        if (const std::optional<std::size_t> end = frame.ends->next()) {
          if (*end > frame.pos) {
            stack.push_back(Frame{*end, std::nullopt});
            entered = false;
          }
          continue;
        }
      }
      if (emit(frame.pos)) {
        return true;
      }
      stack.pop_back();
    }
    return false;
  }

  const ComponentMatcher& matcher_;
  std::string_view input_;
  GroupSpan* groups_;
};

Result<ComponentMatcher> ComponentMatcher::compile(const std::vector<Part>& parts,
                                                   const PatternOptions& options) {
  ComponentMatcher matcher;
  matcher.delimiter_ = options.delimiter;
  matcher.ignore_case_ = options.ignore_case;
  bool has_regexp = false;
  for (const Part& part : parts) {
    if (part.type == PartType::regexp) {
      if (const std::optional<std::string> problem = regexp_dialect_problem(part.value)) {
        return make_error("invalid URL pattern: regular expression \"" + part.value + "\": " + *problem);
      }
      has_regexp = true;
    }
    if (part.type != PartType::fixed_text) {
      ++matcher.group_count_;
    }
  }
  if (has_regexp) {
    auto flags = std::regex::ECMAScript;
    if (options.ignore_case) {
      flags |= std::regex::icase;
    }
    try {
      matcher.regexp_ = std::make_shared<const std::regex>(generate_regexp_source(parts, options), flags);
    } catch (const std::regex_error& error) {
      return make_error(std::string("invalid URL pattern: bad regular expression: ") + error.what());
    }
    return matcher;
  }
  std::size_t group = 0;
  for (const Part& part : parts) {
    Step step;
    step.modifier = part.modifier;
    step.prefix = part.prefix;
    step.suffix = part.suffix;
    switch (part.type) {
      case PartType::fixed_text:
        step.kind = Kind::fixed_text;
        step.value = part.value;
        break;
      case PartType::segment_wildcard:
        step.kind = Kind::segment_wildcard;
        step.group = group++;
        break;
      case PartType::full_wildcard:
      case PartType::regexp:
        step.kind = Kind::full_wildcard;
        step.group = group++;
        break;
    }
    matcher.steps_.push_back(std::move(step));
  }
  matcher.all_fixed_ = true;
  for (const Step& step : matcher.steps_) {
    if (step.kind != Kind::fixed_text || step.modifier != PartModifier::none) {
      matcher.all_fixed_ = false;
      break;
    }
    matcher.fixed_text_ += step.value;
  }
  matcher.lone_full_wildcard_ = matcher.steps_.size() == 1 && matcher.steps_[0].kind == Kind::full_wildcard &&
                                matcher.steps_[0].modifier == PartModifier::none &&
                                matcher.steps_[0].prefix.empty() && matcher.steps_[0].suffix.empty();
  return matcher;
}

bool ComponentMatcher::match(std::string_view input, std::vector<GroupSpan>* groups) const {
  if (regexp_ != nullptr) {
    // std::regex recurses once per character and a few tens of kilobytes exhaust a thread's stack; longer
    // texts never match a component with regexp groups rather than crash on what a page hands over.
    if (input.size() > kRegexpInputLimit) {
      return false;
    }
    std::match_results<std::string_view::const_iterator> match;
    bool matched = false;
    try {
      matched = std::regex_match(input.begin(), input.end(), match, *regexp_);
    } catch (const std::regex_error&) {
      // Too complex for std::regex: count it as no match rather than admit anything.
      matched = false;
    }
    if (!matched) {
      return false;
    }
    if (groups != nullptr) {
      groups->assign(group_count_, GroupSpan{});
      for (std::size_t i = 0; i < group_count_ && i + 1 < match.size(); ++i) {
        const auto& sub = match[i + 1];
        if (sub.matched) {
          (*groups)[i] = GroupSpan{static_cast<std::size_t>(sub.first - input.begin()),
                                   static_cast<std::size_t>(sub.second - input.begin()), true};
        }
      }
    }
    return true;
  }
  if (all_fixed_) {
    const std::optional<std::size_t> end = match_literal(input, 0, fixed_text_, ignore_case_);
    if (groups != nullptr) {
      groups->clear();
    }
    return end && *end == input.size();
  }
  if (lone_full_wildcard_) {
    for (std::size_t pos = 0; pos < input.size(); pos = next_position(input, pos)) {
      if (is_line_terminator_at(input, pos)) {
        return false;
      }
    }
    if (groups != nullptr) {
      groups->assign(1, GroupSpan{0, input.size(), true});
    }
    return true;
  }
  if (groups != nullptr) {
    groups->assign(group_count_, GroupSpan{});
    return Run(*this, input, groups->data()).from(0, 0);
  }
  // A test without captures needs somewhere to put them; most components have a group or two.
  constexpr std::size_t kInlineGroups = 8;
  if (group_count_ <= kInlineGroups) {
    std::array<GroupSpan, kInlineGroups> spans{};
    return Run(*this, input, spans.data()).from(0, 0);
  }
  std::vector<GroupSpan> spans(group_count_);
  return Run(*this, input, spans.data()).from(0, 0);
}

}  // namespace lintavel::urlpattern
