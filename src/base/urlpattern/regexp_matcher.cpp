#include "base/urlpattern/regexp_matcher.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "base/urlpattern/component_matcher.hpp"
#include "base/urlpattern/ecmascript_regexp.hpp"

namespace lintavel::urlpattern {

namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

[[nodiscard]] PCRE2_SIZE capture_start(const PCRE2_SIZE* offsets, std::size_t pairs, std::size_t number) {
  return number < pairs ? offsets[2 * number] : PCRE2_UNSET;
}

// Whether a capture starting at `start` dates from before the iteration whose mark starts at `mark_start`.
// A capture of an earlier iteration ends at or before that start, so only an empty one can start there,
// which a reference reads as it reads an unset group.
[[nodiscard]] bool before_iteration(PCRE2_SIZE start, PCRE2_SIZE mark_start) {
  return mark_start != PCRE2_UNSET && mark_start > start;
}

// The decimal number at the front of `text`, and the comma after it.
[[nodiscard]] std::size_t take_number(std::string_view& text) {
  std::size_t value = 0;
  while (!text.empty() && text.front() != ',') {
    value = value * 10 + static_cast<std::size_t>(text.front() - '0');
    text.remove_prefix(1);
  }
  if (!text.empty()) {
    text.remove_prefix(1);
  }
  return value;
}

// The work of one match that PCRE2 counts no steps for: code points scanned by repeats of one token,
// compared by back-references, and the callouts themselves. Past the budget the match is abandoned.
struct WorkMeter {
  std::uint64_t budget = 0;
  std::uint64_t used = 0;
  // Where the repeat announced by the latest "before" callout started, until its first "after" callout.
  PCRE2_SIZE scan_start = PCRE2_UNSET;
  std::uint64_t scan_minimum = 0;
  bool ignore_case = false;
};

// A callout's own cost, in the meter's units (about a code point scanned each).
constexpr std::uint64_t kCalloutWork = 16;

// Settles the scan a "before" callout announced: it ended here when `after` (the callout right behind the
// repeat), else the repeat failed within its minimum and went no further than that.
void settle_scan(WorkMeter& meter, PCRE2_SIZE position, bool after) {
  if (meter.scan_start == PCRE2_UNSET) {
    return;
  }
  meter.used += after && position >= meter.scan_start ? position - meter.scan_start : meter.scan_minimum;
  meter.scan_start = PCRE2_UNSET;
}

// The code units a back-reference to `group` compares at most: the capture's length when that much is
// left (a longer one fails at once), or up to the end when case is ignored and lengths may differ.
[[nodiscard]] std::uint64_t reference_work(const pcre2_callout_block* block, std::size_t group,
                                           bool ignore_case) {
  const PCRE2_SIZE start = capture_start(block->offset_vector, block->capture_top, group);
  if (start == PCRE2_UNSET) {
    return 0;
  }
  const std::uint64_t length = block->offset_vector[2 * group + 1] - start;
  const std::uint64_t left = block->subject_length - block->current_position;
  if (length <= left) {
    return length;
  }
  return ignore_case ? left : 0;
}

// "set:G,M..." passes when group G was set since the latest of the iteration marks M, "unset:G,M..." when
// not; "r:G" and "n:MIN" only meter. Numbered callouts fail the path when the group that closed just
// before them captured nothing: always for callout 1, and for callout 2 unless it starts where the empty
// group before it (the start of the repeat) is; 3 and 4 only meter.
int run_callout(pcre2_callout_block* block, void* data) {
  WorkMeter& meter = *static_cast<WorkMeter*>(data);
  meter.used += kCalloutWork;
  settle_scan(meter, block->current_position, block->callout_string == nullptr && block->callout_number == 4);
  if (meter.used > meter.budget) {
    return PCRE2_ERROR_MATCHLIMIT;
  }
  if (block->callout_string != nullptr) {
    std::string_view text(reinterpret_cast<const char*>(block->callout_string), block->callout_string_length);
    if (text.starts_with("n:")) {
      text.remove_prefix(2);
      meter.scan_start = block->current_position;
      meter.scan_minimum = take_number(text);
      return 0;
    }
    if (text.starts_with("r:")) {
      text.remove_prefix(2);
      meter.used += reference_work(block, take_number(text), meter.ignore_case);
      return 0;
    }
    const bool wants_set = text.starts_with("set:");
    text.remove_prefix(text.find(':') + 1);
    const std::size_t group = take_number(text);
    const PCRE2_SIZE start = capture_start(block->offset_vector, block->capture_top, group);
    bool set = start != PCRE2_UNSET;
    while (set && !text.empty()) {
      set = !before_iteration(start,
                              capture_start(block->offset_vector, block->capture_top, take_number(text)));
    }
    if (set && wants_set) {
      meter.used += reference_work(block, group, meter.ignore_case);
    }
    return set == wants_set ? 0 : 1;
  }
  if (block->callout_number == 3) {
    meter.scan_start = block->current_position;
    meter.scan_minimum = 1;
    return 0;
  }
  if (block->callout_number == 4) {
    return 0;
  }
  const std::size_t group = block->capture_last;
  const PCRE2_SIZE* offsets = block->offset_vector;
  if (offsets[2 * group] != offsets[2 * group + 1]) {
    return 0;
  }
  if (block->callout_number == 2 && offsets[2 * group] == offsets[2 * (group - 1)]) {
    return 0;
  }
  return 1;
}

}  // namespace

struct RegexpMatcher::Compiled {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  // Only read by pcre2_match, so one context serves every thread.
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
  std::vector<std::size_t> group_numbers;
  std::vector<std::vector<std::size_t>> iteration_marks;
  std::vector<std::vector<bool>> may_open_iteration;
  bool uses_callouts = false;
  bool ignore_case = false;
};

Result<RegexpMatcher> RegexpMatcher::compile(std::string_view source, bool ignore_case) {
  Result<TranslatedRegexp> translated = translate_ecmascript_regexp(source, ignore_case);
  if (!translated) {
    return std::move(translated).take_error();
  }
  // Invalid UTF-8 in a subject does not match rather than being undefined behaviour; \d, \w, \s and \b
  // stay ASCII as in the language (no PCRE2_UCP); "$" was written as "\z" already.
  std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF |
                          PCRE2_NEVER_BACKSLASH_C | PCRE2_DOLLAR_ENDONLY;
  if (ignore_case) {
    options |= PCRE2_CASELESS;
  }
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  const std::string& pattern = translated.value().source;
  std::unique_ptr<pcre2_code, CodeDeleter> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                                              pattern.size(), options, &error_code,
                                                              &error_offset, nullptr));
  if (!code) {
    std::array<PCRE2_UCHAR, 256> message{};
    pcre2_get_error_message(error_code, message.data(), message.size());
    return make_error("invalid regular expression: " +
                      std::string(reinterpret_cast<const char*>(message.data())));
  }
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(pcre2_match_context_create(nullptr));
  if (!context) {
    return make_error("invalid regular expression: out of memory");
  }
  // Machine code where the platform has it (some tens of times faster than the interpreter, the same
  // answers); otherwise the interpreter.
  (void)pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  auto compiled = std::make_shared<Compiled>();
  compiled->ignore_case = ignore_case;
  compiled->uses_callouts = translated.value().uses_empty_check_callouts ||
                            translated.value().uses_reference_callouts ||
                            translated.value().uses_work_callouts;
  compiled->code = std::move(code);
  compiled->context = std::move(context);
  compiled->group_numbers = std::move(translated.value().group_numbers);
  compiled->iteration_marks = std::move(translated.value().iteration_marks);
  compiled->may_open_iteration = std::move(translated.value().may_open_iteration);
  RegexpMatcher matcher;
  matcher.compiled_ = std::move(compiled);
  return matcher;
}

std::uint32_t RegexpMatcher::match_limit(std::size_t input_size) noexcept {
  const std::uint64_t limit = kMatchLimitBase + std::uint64_t{kMatchLimitPerByte} * input_size;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, kMatchLimitMax));
}

std::size_t RegexpMatcher::backtrack_memory_limit(std::size_t input_size) noexcept {
  return std::clamp(kBacktrackMemoryPerByte * std::min(input_size, kBacktrackMemoryMax), kBacktrackMemoryBase,
                    kBacktrackMemoryMax);
}

std::size_t RegexpMatcher::group_count() const noexcept {
  return compiled_->group_numbers.size();
}

std::optional<bool> RegexpMatcher::match(std::string_view input, std::vector<GroupSpan>* groups,
                                         std::uint64_t* work) const {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(compiled_->code.get(), nullptr));
  if (!data) {
    return std::nullopt;
  }
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(
      pcre2_match_context_copy(compiled_->context.get()));
  if (!context) {
    return std::nullopt;
  }
  pcre2_set_match_limit(context.get(), match_limit(input.size()));
  const std::size_t memory_limit = backtrack_memory_limit(input.size());
  pcre2_set_heap_limit(context.get(), static_cast<std::uint32_t>(memory_limit / 1024));
  // Everything a match writes is its own or its thread's: match data, meter and stack, so no other match
  // changes its answer.
  WorkMeter meter;
  if (compiled_->uses_callouts) {
    pcre2_set_callout(context.get(), run_callout, &meter);
  }
  const auto run = [&] {
    meter = WorkMeter{};
    meter.budget = match_limit(input.size());
    meter.ignore_case = compiled_->ignore_case;
    return pcre2_match(compiled_->code.get(), reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), 0, 0,
                       data.get(), context.get());
  };
  int rc = run();
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    // The machine stack's small block did not do: the thread's stack of the base size, or for a longer
    // input one of its own up to the limit.
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> own;
    pcre2_jit_stack* stack = nullptr;
    if (memory_limit == kBacktrackMemoryBase) {
      thread_local const std::unique_ptr<pcre2_jit_stack, JitStackDeleter> thread_stack(
          pcre2_jit_stack_create(32 * 1024, kBacktrackMemoryBase, nullptr));
      stack = thread_stack.get();
    } else {
      own.reset(pcre2_jit_stack_create(32 * 1024, memory_limit, nullptr));
      stack = own.get();
    }
    if (stack == nullptr) {
      return std::nullopt;
    }
    pcre2_jit_stack_assign(context.get(), nullptr, stack);
    rc = run();
  }
  if (work != nullptr) {
    *work = meter.used;
  }
  if (rc == PCRE2_ERROR_NOMATCH) {
    return false;
  }
  if (rc < 0) {
    // A limit was reached (or memory ran out): no answer.
    return std::nullopt;
  }
  if (groups != nullptr) {
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    groups->assign(compiled_->group_numbers.size(), GroupSpan{});
    for (std::size_t i = 0; i < compiled_->group_numbers.size(); ++i) {
      const std::size_t number = compiled_->group_numbers[i];
      const PCRE2_SIZE start = capture_start(offsets, pairs, number);
      if (start == PCRE2_UNSET) {
        continue;
      }
      const PCRE2_SIZE end = offsets[2 * number + 1];
      // An empty capture right at the start of the last iteration is that iteration's only where the group
      // can open it; a reference reads either as the empty text.
      const std::vector<std::size_t>& marks = compiled_->iteration_marks[i];
      bool earlier = false;
      for (std::size_t m = 0; m < marks.size() && !earlier; ++m) {
        const PCRE2_SIZE mark_start = capture_start(offsets, pairs, marks[m]);
        earlier = before_iteration(start, mark_start) ||
                  (mark_start == start && end == start && !compiled_->may_open_iteration[i][m]);
      }
      if (!earlier) {
        (*groups)[i] = GroupSpan{start, end, true};
      }
    }
  }
  return true;
}

}  // namespace lintavel::urlpattern
