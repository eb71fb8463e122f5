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

// Rows of bits, one per step and input position, all held at once: on the stack while they fit in
// `InlineWords` words.
template <std::size_t InlineWords>
class PackedRows {
 public:
  PackedRows(std::size_t rows, std::size_t width) : width_(width) {
    const std::size_t words = (rows * width + 63) / 64;
    if (words <= InlineWords) {
      std::fill_n(inline_.begin(), words, 0);
      words_ = inline_.data();
    } else {
      heap_.assign(words, 0);
      words_ = heap_.data();
    }
  }
  PackedRows(const PackedRows&) = delete;
  PackedRows& operator=(const PackedRows&) = delete;

  [[nodiscard]] bool test(std::size_t row, std::size_t pos) const {
    const std::size_t bit = row * width_ + pos;
    return ((words_[bit / 64] >> (bit % 64)) & 1U) != 0;
  }
  void set(std::size_t row, std::size_t pos, bool value) {
    const std::size_t bit = row * width_ + pos;
    if (value) {
      words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }

 private:
  std::size_t width_;
  std::array<std::uint64_t, InlineWords> inline_;
  std::vector<std::uint64_t> heap_;
  std::uint64_t* words_ = nullptr;
};

// Rows of bits of which only those in use hold memory: a row gets a cleared buffer when held and gives it
// back when released, for reuse by the next row held.
class PooledRows {
 public:
  PooledRows(std::size_t rows, std::size_t width) : words_per_row_((width + 63) / 64), rows_(rows, nullptr) {}

  [[nodiscard]] bool test(std::size_t row, std::size_t pos) const {
    return ((rows_[row][pos / 64] >> (pos % 64)) & 1U) != 0;
  }
  void set(std::size_t row, std::size_t pos, bool value) {
    if (value) {
      rows_[row][pos / 64] |= std::uint64_t{1} << (pos % 64);
    }
  }
  void hold(std::size_t row) {
    if (free_.empty()) {
      buffers_.push_back(std::make_unique<std::uint64_t[]>(words_per_row_));
      free_.push_back(buffers_.back().get());
    }
    rows_[row] = free_.back();
    free_.pop_back();
    std::fill_n(rows_[row], words_per_row_, 0);
  }
  void release(std::size_t row) {
    free_.push_back(rows_[row]);
    rows_[row] = nullptr;
  }

 private:
  std::size_t words_per_row_;
  std::vector<std::uint64_t*> rows_;
  std::vector<std::unique_ptr<std::uint64_t[]>> buffers_;
  std::vector<std::uint64_t*> free_;
};

}  // namespace

// One matching attempt, in two passes over the steps, each linear in the input per step.
//
// Backwards, from the last step to the first: the row of a step marks every position from which the steps
// from it on match the rest of the input. Forwards, for captures: each step takes, among the choices the
// expression the part list stands for tries, in that order, the first one from which the rest can match.
// That is the choice a backtracking search settles on, so groups capture what the expression captures.
//
// The choices of a wildcard from `s` are the code point boundaries up to `limit(s)`, the first position
// at or after `s` where it has to stop (a delimiter for "[^d]+?", a line terminator for ".*", or the end):
// "[^d]+?" tries (s, limit] upwards, ".*" tries [s, limit] downwards, and a "+" or "*" of either tries
// them downwards too. A repeated group with a prefix or suffix, "P((?:R)(?:SP(?:R))*)S", tries at each end
// e of R another "SPR" first and stopping at e after it.
template <typename Rows>
class ComponentMatcher::Run {
 public:
  Run(const ComponentMatcher& matcher, std::string_view input, Rows& rows)
      : matcher_(matcher), input_(input), rows_(rows) {}

  [[nodiscard]] bool boundary(std::size_t pos) const {
    return pos == input_.size() || (static_cast<unsigned char>(input_[pos]) & 0xC0U) != 0x80U;
  }

  [[nodiscard]] std::size_t next_boundary(std::size_t pos) const {
    do {
      ++pos;
    } while (!boundary(pos));
    return pos;
  }

  // Where a wildcard of `kind` cannot go on past `pos`.
  [[nodiscard]] bool stops_at(Kind kind, std::size_t pos) const {
    if (pos == input_.size()) {
      return true;
    }
    if (kind == Kind::full_wildcard) {
      return is_line_terminator_at(input_, pos);
    }
    const std::string_view delimiter = matcher_.delimiter_;
    return !delimiter.empty() && input_.substr(pos).starts_with(delimiter);
  }

  [[nodiscard]] std::size_t limit(Kind kind, std::size_t pos) const {
    while (!stops_at(kind, pos)) {
      pos = next_boundary(pos);
    }
    return pos;
  }

  // Where `text` ends when it matches at `pos`, else `kNoMatch`. Asked at every position of every step, so
  // the common cases stay inline and no optional goes through memory.
  static constexpr std::size_t kNoMatch = std::string_view::npos;
  [[nodiscard]] std::size_t literal(std::size_t pos, std::string_view text) const {
    if (text.empty()) {
      return pos;
    }
    if (!matcher_.ignore_case_) {
      if (input_.size() - pos >= text.size() && input_[pos] == text[0] &&
          input_.compare(pos, text.size(), text) == 0) {
        return pos + text.size();
      }
      return kNoMatch;
    }
    return match_literal(input_, pos, text, true).value_or(kNoMatch);
  }

  [[nodiscard]] bool rest(std::size_t index, std::size_t pos) const { return rows_.test(index + 1, pos); }

  // Where the suffix of step `index` ends when it matches at `end` and the following steps match after it.
  [[nodiscard]] std::size_t closes(std::size_t index, std::size_t end) const {
    const std::size_t after = literal(end, matcher_.steps_[index].suffix);
    return after != kNoMatch && rest(index, after) ? after : kNoMatch;
  }

  // Where "S P" of a repeated group starts another iteration of its wildcard from `end`.
  [[nodiscard]] std::size_t repeats(const Step& step, std::size_t end) const {
    const std::size_t after_suffix = literal(end, step.suffix);
    return after_suffix == kNoMatch ? kNoMatch : literal(after_suffix, step.prefix);
  }

  // Whether the wildcard of `kind` has, from each boundary `s`, an end `e` with `goal(e)`: e in (s, limit(s)]
  // or, when `inclusive`, in [s, limit(s)]. `goal` is asked once per boundary, from the end backwards, and
  // `out` told each answer right after, so a goal may depend on answers further on.
  template <typename Goal, typename Out>
  void sweep(Kind kind, bool inclusive, const Goal& goal, const Out& out) const {
    bool any = false;  // some boundary in (s, limit(s)] meets the goal
    for (std::size_t s = input_.size() + 1; s-- > 0;) {
      if (!boundary(s)) {
        continue;
      }
      const bool reached = goal(s);
      if (stops_at(kind, s)) {
        any = false;
      }
      out(s, any || (inclusive && reached));
      any = any || reached;
    }
  }

  // Fills the row of step `index` (and its extra row), from the row of the step after it.
  void mark(std::size_t index) {
    const Step& step = matcher_.steps_[index];
    const bool optional =
        step.modifier == PartModifier::optional || step.modifier == PartModifier::zero_or_more;
    const bool repeated =
        step.modifier == PartModifier::zero_or_more || step.modifier == PartModifier::one_or_more;
    const std::size_t row = index;
    const auto each_boundary = [&](const auto& body) {
      for (std::size_t pos = input_.size() + 1; pos-- > 0;) {
        if (boundary(pos)) {
          body(pos);
        }
      }
    };
    if (step.kind == Kind::fixed_text) {
      if (!repeated) {
        each_boundary([&](std::size_t pos) {
          const std::size_t end = literal(pos, step.value);
          const bool taken =
              end != kNoMatch && (step.modifier == PartModifier::none || end > pos) && rest(index, end);
          rows_.set(row, pos, taken || (optional && rest(index, pos)));
        });
        return;
      }
      // The aux row: the rest matches after zero or more further repetitions from here.
      each_boundary([&](std::size_t pos) {
        const std::size_t end = literal(pos, step.value);
        const bool more = end != kNoMatch && end > pos && rows_.test(step.aux_row, end);
        rows_.set(step.aux_row, pos, more || rest(index, pos));
        // The first of one or more is taken even when it is empty (text canonicalised to nothing).
        const bool first_empty = step.value.empty() && rest(index, pos);
        rows_.set(
            row, pos,
            step.modifier == PartModifier::one_or_more ? more || first_empty : more || rest(index, pos));
      });
      return;
    }
    const bool segment = step.kind == Kind::segment_wildcard;
    if (step.prefix.empty() && step.suffix.empty()) {
      // "(R)", "(R)?" (an iteration that matches nothing does not count), "((?:R)*)", "((?:R)+)" (a "+" of
      // segments takes at least one code point).
      const bool inclusive =
          repeated ? !(segment && step.modifier == PartModifier::one_or_more) : !segment && !optional;
      sweep(
          step.kind, inclusive, [&](std::size_t end) { return rest(index, end); },
          [&](std::size_t pos, bool found) {
            rows_.set(row, pos, found || (optional && !repeated && rest(index, pos)));
          });
      return;
    }
    if (!repeated) {
      // "(?:P(R)S)" or "(?:P(R)S)?"; the aux row holds where R can start.
      sweep(
          step.kind, !segment, [&](std::size_t end) { return closes(index, end) != kNoMatch; },
          [&](std::size_t pos, bool found) { rows_.set(step.aux_row, pos, found); });
    } else {
      // "(?:P((?:R)(?:SP(?:R))*)S)" with "?" after it for zero or more; the aux row holds where an
      // iteration of R can start.
      sweep(
          step.kind, !segment,
          [&](std::size_t end) {
            if (closes(index, end) != kNoMatch) {
              return true;
            }
            const std::size_t again = repeats(step, end);
            return again != kNoMatch && again > end && rows_.test(step.aux_row, again);
          },
          [&](std::size_t pos, bool found) { rows_.set(step.aux_row, pos, found); });
    }
    each_boundary([&](std::size_t pos) {
      const std::size_t start = literal(pos, step.prefix);
      const bool taken = start != kNoMatch && rows_.test(step.aux_row, start);
      rows_.set(row, pos, taken || (optional && rest(index, pos)));
    });
  }

  // The first end of the wildcard of `kind` from `s`, in the order the expression tries them, for which
  // `accept` holds.
  template <typename Accept>
  [[nodiscard]] std::optional<std::size_t> first_end(Kind kind, bool upwards, bool inclusive, std::size_t s,
                                                     const Accept& accept) const {
    if (upwards) {
      if (inclusive && accept(s)) {
        return s;
      }
      for (std::size_t e = s; !stops_at(kind, e);) {
        e = next_boundary(e);
        if (accept(e)) {
          return e;
        }
      }
      return std::nullopt;
    }
    for (std::size_t e = limit(kind, s);; e = previous_position(input_, e)) {
      if ((inclusive || e > s) && accept(e)) {
        return e;
      }
      if (e <= s) {
        return std::nullopt;
      }
    }
  }

  // Applies step `index` from `pos` as the expression settles it; returns where the next step starts.
  std::size_t take(std::size_t index, std::size_t pos, GroupSpan* groups) const {
    const Step& step = matcher_.steps_[index];
    if (step.kind == Kind::fixed_text) {
      const std::size_t end = literal(pos, step.value);
      switch (step.modifier) {
        case PartModifier::none:
          return end;
        case PartModifier::optional:
          return end != kNoMatch && end > pos && rest(index, end) ? end : pos;
        case PartModifier::zero_or_more:
        case PartModifier::one_or_more: {
          // Greedy: another repetition whenever the rest can still match after it.
          if (step.modifier == PartModifier::one_or_more) {
            pos = end;
          }
          while (true) {
            const std::size_t next = literal(pos, step.value);
            if (next == kNoMatch || next == pos || !rows_.test(step.aux_row, next)) {
              return pos;
            }
            pos = next;
          }
        }
      }
      return pos;
    }
    GroupSpan& group = groups[step.group];
    group = GroupSpan{};
    const bool segment = step.kind == Kind::segment_wildcard;
    const bool repeated =
        step.modifier == PartModifier::zero_or_more || step.modifier == PartModifier::one_or_more;
    if (step.prefix.empty() && step.suffix.empty()) {
      const bool optional = step.modifier == PartModifier::optional;
      const bool inclusive =
          repeated ? !(segment && step.modifier == PartModifier::one_or_more) : !segment && !optional;
      const std::optional<std::size_t> end = first_end(step.kind, segment && !repeated, inclusive, pos,
                                                       [&](std::size_t e) { return rest(index, e); });
      if (!end) {
        return pos;  // an optional group that is skipped
      }
      group = GroupSpan{pos, *end, true};
      return *end;
    }
    const std::size_t start = literal(pos, step.prefix);
    if (start == kNoMatch || !rows_.test(step.aux_row, start)) {
      return pos;
    }
    std::size_t from = start;
    while (true) {
      std::optional<std::size_t> deeper;
      const std::optional<std::size_t> end =
          first_end(step.kind, segment, !segment, from, [&](std::size_t e) {
            if (repeated) {
              const std::size_t again = repeats(step, e);
              if (again != kNoMatch && again > e && rows_.test(step.aux_row, again)) {
                deeper = again;
                return true;
              }
            }
            return closes(index, e) != kNoMatch;
          });
      if (!deeper) {
        group = GroupSpan{start, *end, true};
        return closes(index, *end);
      }
      from = *deeper;
    }
  }

  const ComponentMatcher& matcher_;
  std::string_view input_;
  Rows& rows_;
};

namespace {

// Up to this many bits (8 MiB) all rows are held at once; past it, rows are kept only as far as needed.
constexpr std::size_t kPackedRowBits = std::size_t{64} * 1024 * 1024;

}  // namespace

bool ComponentMatcher::run_packed(std::string_view input, GroupSpan* groups) const {
  PackedRows<64> rows(row_count_, input.size() + 1);
  Run<PackedRows<64>> run(*this, input, rows);
  rows.set(steps_.size(), input.size(), true);
  for (std::size_t i = steps_.size(); i-- > 0;) {
    run.mark(i);
  }
  if (!rows.test(0, 0)) {
    return false;
  }
  std::size_t pos = 0;
  for (std::size_t i = 0; groups != nullptr && i < steps_.size(); ++i) {
    pos = run.take(i, pos, groups);
  }
  return true;
}

// The rows of a long input with many steps would take steps times input: the backward pass keeps only
// every `block`-th row, and captures recompute the rows of one block of steps at a time from the row
// after it, so about three times the square root of the steps rows are held at once, for twice the time.
bool ComponentMatcher::run_pooled(std::string_view input, GroupSpan* groups) const {
  const std::size_t count = steps_.size();
  std::size_t block = 1;
  while (block * block < count) {
    ++block;
  }
  const auto kept = [&](std::size_t row) { return row % block == 0 || row == count; };
  const auto has_aux = [&](std::size_t i) { return steps_[i].aux_row != 0; };
  PooledRows rows(row_count_, input.size() + 1);
  Run<PooledRows> run(*this, input, rows);
  rows.hold(count);
  rows.set(count, input.size(), true);
  for (std::size_t i = count; i-- > 0;) {
    rows.hold(i);
    if (has_aux(i)) {
      rows.hold(steps_[i].aux_row);
    }
    run.mark(i);
    if (has_aux(i)) {
      rows.release(steps_[i].aux_row);
    }
    if (!kept(i + 1)) {
      rows.release(i + 1);
    }
  }
  if (!rows.test(0, 0)) {
    return false;
  }
  std::size_t pos = 0;
  for (std::size_t first = 0; groups != nullptr && first < count; first += block) {
    const std::size_t end = std::min(first + block, count);
    for (std::size_t i = end; i-- > first;) {
      if (!kept(i)) {
        rows.hold(i);
      }
      if (has_aux(i)) {
        rows.hold(steps_[i].aux_row);
      }
      run.mark(i);
    }
    for (std::size_t i = first; i < end; ++i) {
      pos = run.take(i, pos, groups);
    }
    for (std::size_t i = first; i < end; ++i) {
      if (!kept(i)) {
        rows.release(i);
      }
      if (has_aux(i)) {
        rows.release(steps_[i].aux_row);
      }
    }
  }
  return true;
}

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
  // A row per step and one for the end, then an extra row for each step whose search needs one.
  matcher.row_count_ = matcher.steps_.size() + 1;
  for (Step& step : matcher.steps_) {
    const bool repeated =
        step.modifier == PartModifier::zero_or_more || step.modifier == PartModifier::one_or_more;
    if (step.kind == Kind::fixed_text ? repeated : !step.prefix.empty() || !step.suffix.empty()) {
      step.aux_row = matcher.row_count_++;
    }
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
  GroupSpan* spans = nullptr;
  if (groups != nullptr) {
    groups->assign(group_count_, GroupSpan{});
    spans = groups->data();
  }
  return row_count_ * (input.size() + 1) <= kPackedRowBits ? run_packed(input, spans)
                                                           : run_pooled(input, spans);
}

}  // namespace lintavel::urlpattern
