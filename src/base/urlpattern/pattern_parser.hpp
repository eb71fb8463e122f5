// The URL Pattern pattern parser: a component's pattern string into its part list, and part lists back
// into normalised pattern strings and regular-expression sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lintavel::urlpattern {

enum class PartType : std::uint8_t { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier : std::uint8_t { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type = PartType::fixed_text;
  std::string value;  // fixed text, or a custom regexp's source
  PartModifier modifier = PartModifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// Per-component settings; the code points are UTF-8 texts, empty for "none".
struct PatternOptions {
  std::string delimiter;
  std::string prefix;
  bool ignore_case = false;
};

[[nodiscard]] PatternOptions default_pattern_options();
[[nodiscard]] PatternOptions hostname_pattern_options();
[[nodiscard]] PatternOptions pathname_pattern_options();

// Canonicalises the fixed texts of a component (through the URL parser).
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

// Parses a component's pattern string into its part list.
[[nodiscard]] Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                                             const PatternOptions& options,
                                                             const EncodingCallback& encode);

// The normalised pattern string of a part list.
[[nodiscard]] std::string generate_pattern_string(const std::vector<Part>& parts,
                                                  const PatternOptions& options);

// The regular expression a part list stands for, anchored, in the language's Unicode sets mode.
[[nodiscard]] std::string generate_regexp_source(const std::vector<Part>& parts,
                                                 const PatternOptions& options);

// The segment wildcard of a component: one or more code points other than its delimiter, as few as possible.
[[nodiscard]] std::string segment_wildcard_regexp(const PatternOptions& options);

[[nodiscard]] std::string escape_pattern_string(std::string_view input);
[[nodiscard]] std::string escape_regexp_string(std::string_view input);
[[nodiscard]] std::string_view modifier_to_string(PartModifier modifier);

}  // namespace lintavel::urlpattern
