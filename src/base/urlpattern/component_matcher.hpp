// One URL Pattern component compiled for matching: fixed text and wildcards by a small matcher of our own
// (time linear in the input, no heap for ordinary sizes), components with custom regexp groups by PCRE2.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/urlpattern/pattern_parser.hpp"
#include "base/urlpattern/regexp_matcher.hpp"

namespace lintavel::urlpattern {

// What one group captured: [begin, end) of the input, or nothing when its optional part was skipped.
struct GroupSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool matched = false;
};

class ComponentMatcher {
 public:
  // Compiles a part list; fails when a custom regexp group is not a valid regular expression.
  [[nodiscard]] static Result<ComponentMatcher> compile(const std::vector<Part>& parts,
                                                        const PatternOptions& options);

  // Matches the whole of `input`. On success `groups` (if given) holds one span per group, in order.
  [[nodiscard]] bool match(std::string_view input, std::vector<GroupSpan>* groups) const;

  // How input known to hold no line terminator (a component of a parsed URL) can be matched without
  // captures: it equals `fixed_text()`, it starts with it (a closing wildcard then takes the rest
  // unchecked), or it needs `match`.
  enum class LineFreeForm : std::uint8_t { exact, prefix, general };
  [[nodiscard]] LineFreeForm line_free_form() const noexcept {
    if (fixed_then_full_wildcard_) return LineFreeForm::prefix;
    if (all_fixed_ && !ignore_case_) return LineFreeForm::exact;
    return LineFreeForm::general;
  }
  [[nodiscard]] std::string_view fixed_text() const noexcept { return fixed_text_; }

  [[nodiscard]] std::size_t group_count() const noexcept { return group_count_; }
  [[nodiscard]] bool uses_regexp() const noexcept { return regexp_.has_value(); }

 private:
  enum class Kind : std::uint8_t { fixed_text, segment_wildcard, full_wildcard };
  struct Step {
    Kind kind = Kind::fixed_text;
    PartModifier modifier = PartModifier::none;
    std::string value;  // the fixed text
    std::string prefix;
    std::string suffix;
    std::size_t group = 0;
    std::size_t aux_row = 0;  // the matcher's extra row of positions, for the steps that need one
  };
  template <typename Rows>
  class Run;
  [[nodiscard]] bool run_packed(std::string_view input, GroupSpan* groups) const;
  [[nodiscard]] bool run_pooled(std::string_view input, GroupSpan* groups) const;

  std::vector<Step> steps_;
  std::string delimiter_;
  bool ignore_case_ = false;
  std::size_t group_count_ = 0;
  std::size_t row_count_ = 0;
  // Whole-text shortcuts for the common shapes: only fixed text, one bare "*", or fixed text followed by a
  // "*" (its prefix counted as fixed text) that ends the pattern.
  bool all_fixed_ = false;
  bool lone_full_wildcard_ = false;
  bool fixed_then_full_wildcard_ = false;
  std::string fixed_text_;
  std::optional<RegexpMatcher> regexp_;
  // The expression's group of each part group (custom regexps may hold named groups of their own).
  std::vector<std::size_t> regexp_groups_;
};

}  // namespace lintavel::urlpattern
