// Fuzzes URL patterns: constructor strings and path patterns must compile or fail cleanly, and the own
// matcher must agree with the regular expression its part list stands for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

#include "base/glob/glob.hpp"
#include "base/urlpattern/component_matcher.hpp"
#include "base/urlpattern/pattern_parser.hpp"
#include "base/urlpattern/url_pattern.hpp"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

lintavel::Result<std::string> keep(std::string_view value) {
  return std::string(value);
}

// Own matcher against std::regex, for short ASCII texts (std::regex recurses per character).
void check_against_regex(std::string_view pattern, std::string_view input) {
  using namespace lintavel::urlpattern;
  if (pattern.size() > 24 || input.size() > 24) {
    return;
  }
  for (unsigned char c : std::string(pattern) + std::string(input)) {
    if (c >= 0x80U || c < 0x20U) {
      return;
    }
  }
  const PatternOptions options = pathname_pattern_options();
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
  const std::regex expression(generate_regexp_source(parts.value(), options), std::regex::ECMAScript);
  std::match_results<std::string_view::const_iterator> expected;
  const bool expected_match = std::regex_match(input.begin(), input.end(), expected, expression);
  std::vector<GroupSpan> groups;
  require(matcher->match(input, &groups) == expected_match);
  if (!expected_match) {
    return;
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto& sub = expected[g + 1];
    // ECMAScript skips an optional iteration that matches nothing; std::regex captures it as empty.
    if (sub.matched && sub.length() == 0 && !groups[g].matched) {
      continue;
    }
    require(groups[g].matched == sub.matched);
    require(!sub.matched || std::string_view(sub.first, sub.second) ==
                                input.substr(groups[g].begin, groups[g].end - groups[g].begin));
  }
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
    // newlines, which can leave an empty group behind).
    if (pattern.find_first_of("\t\n\r") != std::string_view::npos) {
      return 0;
    }
    lintavel::UrlPatternInit init;
    init.pathname = compiled->pathname();
    init.protocol = compiled->protocol();
    const auto again = lintavel::make_url_pattern(init);
    require(again.ok());
    require(again->pathname() == compiled->pathname());
  }
  (void)lintavel::compile_url_pattern(pattern);
  if (const auto glob = lintavel::compile_glob_pattern(pattern); glob.ok()) {
    (void)glob->matches(input);
  }
  check_against_regex(pattern, input);
  return 0;
}
