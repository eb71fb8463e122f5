/*
 * Compiles one component's pattern string. The string is parsed into parts, with `encode`
 * canonicalising the text, and the parts are compiled into a matcher. The normalised pattern
 * string is then generated again from those parts, and the group names are collected from them.
 * Any parse or compile error is passed back unchanged.
 */
#include "base/urlpattern/component.hpp"

#include <algorithm>
#include <array>

namespace lintavel::urlpattern {

Result<CompiledComponent> compile_component(std::string_view input, const EncodingCallback& encode,
                                            const PatternOptions& options) {
  Result<std::vector<Part>> parts = parse_pattern_string(input, options, encode);
  if (!parts) {
    return std::move(parts).take_error();
  }
  Result<ComponentMatcher> matcher = ComponentMatcher::compile(parts.value(), options);
  if (!matcher) {
    return std::move(matcher).take_error();
  }
  CompiledComponent component;
  component.pattern_string = generate_pattern_string(parts.value(), options);
  for (const Part& part : parts.value()) {
    if (part.type != PartType::fixed_text) {
      // Each non-fixed part adds its name in part order, which is the same order the matcher
      // counts its groups.
      component.group_names.push_back(part.name);
    }
    if (part.type == PartType::regexp) {
      component.has_regexp_groups = true;
    }
  }
  component.matcher = std::move(matcher).value();
  return component;
}

bool protocol_component_matches_special_scheme(const CompiledComponent& protocol) {
  static constexpr std::array<std::string_view, 6> kSpecialSchemes{"ftp",   "file", "http",
                                                                   "https", "ws",   "wss"};
  // Each scheme is matched without captures.
  return std::any_of(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                     [&](std::string_view scheme) { return protocol.matcher.match(scheme, nullptr); });
}

}  // namespace lintavel::urlpattern
