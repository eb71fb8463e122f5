// Fuzzes URL patterns: constructor strings and path patterns must compile or fail cleanly, and the own
// matcher must agree with the regular-expression engine running the expression its part list stands for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/glob/glob.hpp"
#include "base/urlpattern/canonicalize.hpp"
#include "base/urlpattern/component_matcher.hpp"
#include "base/urlpattern/pattern_parser.hpp"
#include "base/urlpattern/regexp_matcher.hpp"
#include "base/urlpattern/url_pattern.hpp"
#include "base/utf8/utf8.hpp"

namespace {

// Names the check that failed, so that a kept input tells which agreement broke.
void require_at(bool condition, int line) {
  if (!condition) {
    std::fprintf(stderr, "url_pattern_fuzz: the check at line %d failed\n", line);
    std::abort();
  }
}
#define require(condition) require_at((condition), __LINE__)

lintavel::Result<std::string> keep(std::string_view value) {
  return std::string(value);
}

// Own matcher against the expression engine, for short texts (the engine's cost limit may stop longer ones)
// in valid UTF-8 (the engine never matches inside an ill-formed sequence, the own matcher reads bytes).
void check_against_regexp(std::string_view pattern, std::string_view input,
                          const lintavel::urlpattern::PatternOptions& options) {
  using namespace lintavel::urlpattern;
  if (pattern.size() > 64 || input.size() > 64 ||
      lintavel::encode_utf8(lintavel::decode_utf8(input)) != input) {
    return;
  }
  const auto parts = parse_pattern_string(pattern, options, keep);
  if (!parts) {
    return;
  }
  for (const Part& part : parts.value()) {
    if (part.type == PartType::regexp) {
      return;
    }
  }
  const auto matcher = ComponentMatcher::compile(parts.value(), options);
  require(matcher.ok());
  const auto expression = RegexpMatcher::compile(generate_regexp_source(parts.value(), options), false);
  require(expression.ok());
  std::vector<GroupSpan> expected;
  const std::optional<bool> expected_match = expression->match(input, &expected);
  if (!expected_match) {
    return;
  }
  std::vector<GroupSpan> groups;
  require(matcher->match(input, &groups) == *expected_match);
  if (!*expected_match) {
    return;
  }
  require(groups.size() == expected.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    require(groups[g].matched == expected[g].matched);
    require(!groups[g].matched || (groups[g].begin == expected[g].begin && groups[g].end == expected[g].end));
  }
}

// Whether the path of a constructor string has a fixed text that canonicalises to nothing: "x/.." as a
// special URL's path does, and so does "#x" or "?x" as an opaque path (the text after them is no path).
bool leaves_empty_fixed_text(std::string_view pattern) {
  using namespace lintavel::urlpattern;
  const auto init = lintavel::parse_url_pattern_constructor_string(pattern);
  if (!init || !init->pathname) {
    return false;
  }
  const auto empties = [&](const PatternOptions& options, EncodingCallback canonicalize) {
    const auto parts = parse_pattern_string(*init->pathname, options, canonicalize);
    if (!parts) {
      return false;
    }
    for (const Part& part : parts.value()) {
      if (part.type == PartType::fixed_text && part.value.empty()) {
        return true;
      }
    }
    return false;
  };
  return empties(pathname_pattern_options(), canonicalize_pathname) ||
         empties(default_pattern_options(), canonicalize_opaque_pathname);
}

// Whether a normalised path pattern holds a fixed text that the path canonicaliser still changes: a "." or
// ".." segment that only formed once an empty group between its characters was dropped ("{}?." gives
// "/.", which compiles to "/", as a URL's path "/." is "/").
bool holds_dot_segment(std::string_view pathname) {
  using namespace lintavel::urlpattern;
  const auto parts = parse_pattern_string(pathname, pathname_pattern_options(), keep);
  if (!parts) {
    return false;
  }
  for (const Part& part : parts.value()) {
    if (part.type == PartType::fixed_text) {
      const auto canonical = canonicalize_pathname(part.value);
      if (canonical && canonical.value() != part.value) {
        return true;
      }
    }
  }
  return false;
}

lintavel::Result<lintavel::UrlPattern> recompile(const lintavel::UrlPattern& pattern) {
  lintavel::UrlPatternInit init;
  init.pathname = pattern.pathname();
  init.protocol = pattern.protocol();
  return lintavel::make_url_pattern(init);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const std::string_view pattern = text.substr(0, newline);
  const std::string_view input =
      newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

  if (const auto compiled =
          lintavel::make_url_pattern(std::string(pattern), std::string_view("https://a.example/b"));
      compiled.ok()) {
    (void)compiled->exec(std::string(input));
    // A normalised pattern string compiles again to itself (unless the URL parser dropped tabs or
    // newlines, or dot segments took a whole fixed text away: the empty text leaves a group or a
    // modifier next to what it separated; or a dot segment formed in it, see `holds_dot_segment`).
    if (pattern.find_first_of("\t\n\r") != std::string_view::npos || leaves_empty_fixed_text(pattern)) {
      return 0;
    }
    const auto again = recompile(*compiled);
    require(again.ok());
    if (again->pathname() != compiled->pathname()) {
      // Only a dot segment may still be canonicalised away, and what remains compiles to itself.
      require(holds_dot_segment(compiled->pathname()));
      const auto third = recompile(*again);
      require(third.ok());
      require(third->pathname() == again->pathname());
    }
  }
  (void)lintavel::compile_url_pattern(pattern);
  if (const auto glob = lintavel::compile_glob_pattern(pattern); glob.ok()) {
    (void)glob->matches(input);
  }
  // The pattern line as an expression on its own: translated and run, or refused, never crashing.
  for (const bool ignore_case : {false, true}) {
    if (const auto expression = lintavel::urlpattern::RegexpMatcher::compile(pattern, ignore_case);
        expression.ok()) {
      std::vector<lintavel::urlpattern::GroupSpan> groups;
      (void)expression->match(input, &groups);
    }
  }
  for (const auto& options :
       {lintavel::urlpattern::pathname_pattern_options(), lintavel::urlpattern::hostname_pattern_options(),
        lintavel::urlpattern::default_pattern_options()}) {
    check_against_regexp(pattern, input, options);
  }
  return 0;
}
