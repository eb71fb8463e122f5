// A compiled URL Pattern component: its normalised pattern string, group names and matcher.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/urlpattern/component_matcher.hpp"
#include "base/urlpattern/pattern_parser.hpp"

namespace lintavel::urlpattern {

struct CompiledComponent {
  std::string pattern_string;
  std::vector<std::string> group_names;
  bool has_regexp_groups = false;
  ComponentMatcher matcher;
};

// Parses, canonicalises (through `encode`) and compiles one component's pattern string.
[[nodiscard]] Result<CompiledComponent> compile_component(std::string_view input,
                                                          const EncodingCallback& encode,
                                                          const PatternOptions& options);

// True when a protocol component matches one of the special schemes.
[[nodiscard]] bool protocol_component_matches_special_scheme(const CompiledComponent& protocol);

}  // namespace lintavel::urlpattern
