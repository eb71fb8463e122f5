#include "base/urlpattern/component_matcher.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "base/urlpattern/ecmascript_regexp.hpp"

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

// A set of bits, on the stack while it fits in `InlineWords` words.
template <std::size_t InlineWords>
class Bits {
 public:
  explicit Bits(std::size_t count) {
    const std::size_t words = (count + 63) / 64;
    if (words <= InlineWords) {
      std::fill_n(inline_.begin(), words, 0);
      words_ = inline_.data();
    } else {
      heap_.assign(words, 0);
      words_ = heap_.data();
    }
  }
  Bits(const Bits&) = delete;
  Bits& operator=(const Bits&) = delete;

  [[nodiscard]] bool test(std::size_t bit) const { return ((words_[bit / 64] >> (bit % 64)) & 1U) != 0; }
  void set(std::size_t bit) { words_[bit / 64] |= std::uint64_t{1} << (bit % 64); }

 private:
  std::array<std::uint64_t, InlineWords> inline_;
  std::vector<std::uint64_t> heap_;
  std::uint64_t* words_ = nullptr;
};

// A stack of trivially copyable values, on the stack while it holds at most `N`.
template <typename T, std::size_t N>
class SmallStack {
 public:
  SmallStack() = default;
  SmallStack(const SmallStack&) = delete;
  SmallStack& operator=(const SmallStack&) = delete;

  void push(const T& value) {
    if (size_ < N) {
      inline_[size_] = value;
    } else {
      if (size_ == N) {
        heap_.assign(inline_.begin(), inline_.end());
      }
      heap_.push_back(value);
    }
    ++size_;
  }
  void pop() {
    --size_;
    if (size_ >= N) {
      heap_.pop_back();
    }
  }
  [[nodiscard]] T& operator[](std::size_t i) { return size_ > N ? heap_[i] : inline_[i]; }
  [[nodiscard]] T& back() { return (*this)[size_ - 1]; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }

 private:
  std::array<T, N> inline_{};
  std::vector<T> heap_;
  std::size_t size_ = 0;
};

}  // namespace

// One matching attempt. Mirrors the backtracking order of the regular expression the part list stands
// for, so groups capture what that expression would capture. Whether the steps from `index` on match from
// `pos` depends on nothing else, so a pair that failed once is not explored again: the attempt takes
// polynomial steps however many wildcards follow each other.
class ComponentMatcher::Run {
 public:
  Run(const ComponentMatcher& matcher, std::string_view input, GroupSpan* groups)
      : matcher_(matcher),
        input_(input),
        groups_(groups),
        failed_(matcher.steps_.size() * (input.size() + 1)) {}

  bool from(std::size_t index, std::size_t pos) {
    if (index == matcher_.steps_.size()) {
      return pos == input_.size();
    }
    const std::size_t pair = index * (input_.size() + 1) + pos;
    if (failed_.test(pair)) {
      return false;
    }
    if (step_from(index, pos)) {
      return true;
    }
    failed_.set(pair);
    return false;
  }

 private:
  // Memo tables up to this many bits (steps times positions) stay on the stack.
  static constexpr std::size_t kInlineMemoWords = 64;
  static constexpr std::size_t kInlineVisitedWords = 4;
  static constexpr std::size_t kInlineFrames = 16;
  static constexpr std::size_t kInlineEnds = 32;

  bool step_from(std::size_t index, std::size_t pos) {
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
        // "((?:R)*)" or "((?:R)+)": a run reaches every code point boundary up to where R stops (the first
        // line terminator or delimiter), and the expression tries them from the furthest back to `pos`.
        // Only the end matters for the group. A "+" of segments takes at least one code point.
        const std::size_t limit = run_limit(step.kind, pos);
        const bool empty_allowed =
            !(step.modifier == PartModifier::one_or_more && step.kind == Kind::segment_wildcard);
        if (limit > pos || empty_allowed) {
          for (std::size_t end = limit;; end = previous_position(input_, end)) {
            if ((end > pos || empty_allowed) && then(pos, end, end)) {
              found = true;
              break;
            }
            if (end <= pos) {
              break;
            }
          }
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
          Bits<kInlineVisitedWords> visited(input_.size() + 1);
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

  // Where a run of wildcards of `kind` from `pos` has to stop.
  [[nodiscard]] std::size_t run_limit(Kind kind, std::size_t pos) const {
    const std::string_view delimiter = matcher_.delimiter_;
    while (pos < input_.size()) {
      if (kind == Kind::full_wildcard ? is_line_terminator_at(input_, pos)
                                      : !delimiter.empty() && input_.substr(pos).starts_with(delimiter)) {
        break;
      }
      pos = next_position(input_, pos);
    }
    return pos;
  }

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
        SmallStack<std::size_t, kInlineEnds> ends;
        ends.push(pos);
        while (true) {
          const std::optional<std::size_t> end = literal(ends.back(), step.value);
          if (!end || *end == ends.back()) {
            break;
          }
          ends.push(*end);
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
  bool repeat(const Step& step, std::size_t pos, Bits<kInlineVisitedWords>& visited, const Emit& emit) const {
    struct Frame {
      std::size_t pos = 0;
      std::optional<Ends> ends;
    };
    SmallStack<Frame, kInlineFrames> stack;
    stack.push(Frame{pos, std::nullopt});
    bool entered = false;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (!entered) {
        if (visited.test(frame.pos)) {
          stack.pop();
          entered = true;
          continue;
        }
        visited.set(frame.pos);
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
            stack.push(Frame{*end, std::nullopt});
            entered = false;
          }
          continue;
        }
      }
      if (emit(frame.pos)) {
        return true;
      }
      stack.pop();
    }
    return false;
  }

  const ComponentMatcher& matcher_;
  std::string_view input_;
  GroupSpan* groups_;
  Bits<kInlineMemoWords> failed_;
};

Result<ComponentMatcher> ComponentMatcher::compile(const std::vector<Part>& parts,
                                                   const PatternOptions& options) {
  ComponentMatcher matcher;
  matcher.delimiter_ = options.delimiter;
  matcher.ignore_case_ = options.ignore_case;
  bool has_regexp = false;
  std::size_t expression_group = 0;
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      continue;
    }
    ++matcher.group_count_;
    matcher.regexp_groups_.push_back(expression_group++);
    if (part.type == PartType::regexp) {
      has_regexp = true;
      expression_group += count_capturing_groups(part.value);
    }
  }
  if (has_regexp) {
    Result<RegexpMatcher> regexp =
        RegexpMatcher::compile(generate_regexp_source(parts, options), options.ignore_case);
    if (!regexp) {
      return make_error("invalid URL pattern: " + regexp.error());
    }
    matcher.regexp_ = std::move(regexp).value();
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
  if (!matcher.all_fixed_ && !matcher.lone_full_wildcard_ && !matcher.ignore_case_) {
    matcher.fixed_then_full_wildcard_ = true;
    std::string fixed;
    for (std::size_t i = 0; i < matcher.steps_.size(); ++i) {
      const Step& step = matcher.steps_[i];
      const bool last = i + 1 == matcher.steps_.size();
      if (step.modifier != PartModifier::none ||
          (last ? step.kind != Kind::full_wildcard || !step.suffix.empty() : step.kind != Kind::fixed_text)) {
        matcher.fixed_then_full_wildcard_ = false;
        break;
      }
      fixed += last ? step.prefix : step.value;
    }
    if (matcher.fixed_then_full_wildcard_) matcher.fixed_text_ = std::move(fixed);
  }
  return matcher;
}

bool ComponentMatcher::match(std::string_view input, std::vector<GroupSpan>* groups) const {
  if (regexp_) {
    std::vector<GroupSpan> all;
    // A match stopped by the cost limit admits nothing.
    if (regexp_->match(input, groups != nullptr ? &all : nullptr).value_or(false) != true) {
      return false;
    }
    if (groups != nullptr) {
      groups->assign(group_count_, GroupSpan{});
      for (std::size_t i = 0; i < group_count_; ++i) {
        (*groups)[i] = all[regexp_groups_[i]];
      }
    }
    return true;
  }
  if (all_fixed_) {
    if (groups != nullptr) {
      groups->clear();
    }
    if (!ignore_case_) {
      return input == fixed_text_;
    }
    const std::optional<std::size_t> end = match_literal(input, 0, fixed_text_, ignore_case_);
    return end && *end == input.size();
  }
  if (fixed_then_full_wildcard_) {
    // The fixed text must open the input; the wildcard then takes the rest unless a line terminator stops it.
    if (!input.starts_with(fixed_text_)) {
      return false;
    }
    for (std::size_t pos = fixed_text_.size(); pos < input.size(); pos = next_position(input, pos)) {
      if (is_line_terminator_at(input, pos)) {
        return false;
      }
    }
    if (groups != nullptr) {
      groups->assign(1, GroupSpan{fixed_text_.size(), input.size(), true});
    }
    return true;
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
