// ECMAScript regular expressions (Unicode sets mode, the "v" flag) rewritten into PCRE2 syntax with the
// same meaning. Syntax errors of that mode are reported rather than read with another meaning, and what
// PCRE2 cannot express is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lintavel::urlpattern {

struct TranslatedRegexp {
  // PCRE2 source, ASCII only, for PCRE2_UTF without PCRE2_UCP and without PCRE2_EXTENDED.
  std::string source;
  // PCRE2 group number of each ECMAScript capturing group, in ECMAScript order.
  std::vector<std::size_t> group_numbers;
  // Whether the source holds callouts: each fails the match path when the group closed just before it
  // captured nothing, so that an iteration past a repeat's minimum never matches the empty text (callout
  // 1: every such iteration; callout 2: unless it starts where the repeat does, the number of an empty
  // group right before the repeat being one less than the iteration's).
  bool uses_empty_check_callouts = false;
  // For each ECMAScript capturing group, the PCRE2 numbers of the empty groups that open each iteration
  // of the repeats around it: the group counts as unset unless it starts at or after all of them.
  std::vector<std::vector<std::size_t>> iteration_marks;
  // For each group and each of its marks, whether the group may start where that iteration starts with
  // nothing matched before it: if not, an empty capture right at the mark dates from an earlier iteration.
  std::vector<std::vector<bool>> may_open_iteration;
  // Whether the source holds callouts "set:G,M..." and "unset:G,M...", each failing the match path unless
  // group G is set (or unset) by that rule.
  bool uses_reference_callouts = false;
  // Whether the source holds callouts that meter work PCRE2 counts no steps for: "(?C3)" (or "n:MIN" for
  // a minimum above one) before a repeat of one token and "(?C4)" after it, and "r:G" before a reference
  // to group G. The "set:" callouts meter their reference too.
  bool uses_work_callouts = false;
};

// `ignore_case` is the "i" flag: PCRE2_CASELESS does the rest, but property escapes are spelled out.
[[nodiscard]] Result<TranslatedRegexp> translate_ecmascript_regexp(std::string_view source, bool ignore_case);

// The capturing groups of `source`, named or not (also of a fragment that is not valid alone).
[[nodiscard]] std::size_t count_capturing_groups(std::string_view source);

}  // namespace lintavel::urlpattern
