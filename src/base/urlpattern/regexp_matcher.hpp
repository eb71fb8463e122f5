// A regular expression of the language's Unicode sets mode ("v" flag), run on PCRE2 with a bounded
// matching cost: a match that would take too long fails instead of hanging.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lintavel::urlpattern {

struct GroupSpan;

class RegexpMatcher {
 public:
  // Backtracking steps one match may take. A JavaScript engine gives up on nothing, but this one runs on
  // text a page hands over: a pathological pattern fails the match after some tens of milliseconds.
  static constexpr std::uint32_t kMatchLimit = 500'000;
  // The heap PCRE2's backtracking frames may take (in KiB).
  static constexpr std::uint32_t kHeapLimitKib = 32 * 1024;

  // Compiles `source`, written in the language's syntax; fails with the reason when the language refuses
  // it or PCRE2 cannot express it (e.g. a lookbehind of unbounded length).
  [[nodiscard]] static Result<RegexpMatcher> compile(std::string_view source, bool ignore_case);

  // Searches `input` (the expression anchors itself where it wants to). Writes the span of each capturing
  // group (in the expression's own order) into `groups` when given. nullopt when a limit stopped the match.
  [[nodiscard]] std::optional<bool> match(std::string_view input, std::vector<GroupSpan>* groups) const;

  [[nodiscard]] std::size_t group_count() const noexcept;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace lintavel::urlpattern
