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
  // Backtracking steps one match may take: a base and a share per byte of input. A match in time linear
  // in the input takes a few steps per byte in the interpreter (one per alternative tried) and next to
  // none in machine code, so it never runs out; a pathological pattern fails the match after 10 million
  // steps plus 100 per byte: in machine code (2.5 to 5 ns a step) some 25 to 50 ms plus 0.25 to 0.5 us
  // per byte of input, about half a second for a megabyte; the interpreter takes some six times that. A
  // JavaScript engine gives up on nothing, but this one runs on text a page hands over.
  //
  // PCRE2 counts no step for what a repeat of one token scans or a back-reference compares, which can make
  // a step cost as much as the input is long. That work is metered apart, in code points (and a fixed
  // share per callout doing the metering), against a budget of the same size as the step limit; past it
  // the match fails too. Other work between two steps is bounded by the length of the expression.
  static constexpr std::uint32_t kMatchLimitBase = 10'000'000;
  static constexpr std::uint32_t kMatchLimitPerByte = 100;
  static constexpr std::uint32_t kMatchLimitMax = 4'000'000'000;
  // The memory backtracking may take: the machine code's stack, or the interpreter's heap frames where
  // there is no machine code: the larger of a base and a share per byte. A linear match keeps up to some
  // tens of bytes per byte of input. Matches within the base share one stack per thread (a fresh stack
  // costs a page fault per page it grows into, more than a short match takes); a longer input gets a
  // stack of its own, handed back when the match ends. Stacks take pages only as they grow.
  static constexpr std::size_t kBacktrackMemoryBase = std::size_t{64} * 1024 * 1024;
  static constexpr std::size_t kBacktrackMemoryPerByte = 256;
  static constexpr std::size_t kBacktrackMemoryMax = std::size_t{1024} * 1024 * 1024;

  // Compiles `source`, written in the language's syntax; fails with the reason when the language refuses
  // it or PCRE2 cannot express it (e.g. a lookbehind of unbounded length).
  [[nodiscard]] static Result<RegexpMatcher> compile(std::string_view source, bool ignore_case);

  // Searches `input` (the expression anchors itself where it wants to). Writes the span of each capturing
  // group (in the expression's own order) into `groups` when given, and the metered work into `work`.
  // nullopt when a limit stopped the match. Matches on several threads at once do not affect each other.
  [[nodiscard]] std::optional<bool> match(std::string_view input, std::vector<GroupSpan>* groups,
                                          std::uint64_t* work = nullptr) const;

  [[nodiscard]] std::size_t group_count() const noexcept;

  [[nodiscard]] static std::uint32_t match_limit(std::size_t input_size) noexcept;
  [[nodiscard]] static std::size_t backtrack_memory_limit(std::size_t input_size) noexcept;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace lintavel::urlpattern
