/*
 * Looks up a call's request headers by name without regard to ASCII case.
 */
#include "shell/command/command_call.hpp"

#include <algorithm>

namespace lintavel {
namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // Only A to Z are lowered; other bytes must be equal, and strings of different length never
    // match.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::optional<std::string_view> CommandCall::header(std::string_view name) const {
  // The first header with a matching name wins when a name appears more than once.
  for (const CallHeader& header : parts_.headers) {
    if (equal_ignoring_ascii_case(header.name, name)) {
      return std::string_view(header.value);
    }
  }
  return std::nullopt;
}

}  // namespace lintavel
