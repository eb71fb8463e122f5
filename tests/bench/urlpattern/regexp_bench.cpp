// Cost of the regexp groups of URL patterns on long inputs: a linear match grows with the input and is never
// cut off; a pattern whose backtracking explodes ends within the step limit, which grows with the input.
#include <benchmark/benchmark.h>

#include <string>

#include "base/urlpattern/component_matcher.hpp"
#include "base/urlpattern/regexp_matcher.hpp"
#include "base/urlpattern/url_pattern.hpp"

namespace lintavel {
namespace {

std::string repeated(std::string_view unit, std::size_t length) {
  std::string text;
  text.reserve(length);
  while (text.size() < length) {
    text += unit.substr(0, length - text.size());
  }
  return text;
}

void BM_RegexpAlternativesRepeated(benchmark::State& state) {
  const urlpattern::RegexpMatcher matcher =
      urlpattern::RegexpMatcher::compile("^/((?:a|b|c|d|e|f|g|h)+)$", false).value();
  const std::string input = "/" + repeated("abcdefgh", static_cast<std::size_t>(state.range(0)));
  std::vector<urlpattern::GroupSpan> groups;
  for (auto _ : state) {
    if (matcher.match(input, &groups) != std::optional<bool>(true)) {
      state.SkipWithError("no match");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_RegexpAlternativesRepeated)->Arg(70'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same through the URL pattern, with the address parsed on each test.
void BM_UrlPatternAlternativesRepeated(benchmark::State& state) {
  UrlPatternInit init;
  init.pathname = "/((?:a|b|c|d|e|f|g|h)+)";
  const UrlPattern pattern = make_url_pattern(init).value();
  const UrlPatternInput input =
      "https://app.lintavel.ir/" + repeated("abcdefgh", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!pattern.test(input).value()) {
      state.SkipWithError("no match");
      break;
    }
  }
}
BENCHMARK(BM_UrlPatternAlternativesRepeated)->Arg(70'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Exponential backtracking: each run ends at the step limit, so its time is the bound for that input size.
void BM_RegexpCatastrophicBound(benchmark::State& state) {
  const urlpattern::RegexpMatcher matcher = urlpattern::RegexpMatcher::compile("^(?:a|a)*$", false).value();
  const std::string input = repeated("a", static_cast<std::size_t>(state.range(0))) + "!";
  for (auto _ : state) {
    if (matcher.match(input, nullptr).has_value()) {
      state.SkipWithError("the step limit did not end the match");
      break;
    }
  }
}
BENCHMARK(BM_RegexpCatastrophicBound)->Arg(100)->Arg(70'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Work the engine counts no steps for (a back-reference's comparisons, rescans of ".*"): each run ends with
// no match or when the meter runs out, so its time is at most the bound for that input size.
void BM_RegexpMeteredBound(benchmark::State& state) {
  const bool reference = state.range(0) == 0;
  const urlpattern::RegexpMatcher matcher =
      urlpattern::RegexpMatcher::compile(reference ? "^/((?<x>a+)\\k<x>+b)$" : "^/(.*a.*a.*a.*a.*b)$", false)
          .value();
  const std::string input =
      "/" + repeated("a", static_cast<std::size_t>(state.range(1))) + (reference ? "cb" : "");
  for (auto _ : state) {
    if (matcher.match(input, nullptr) == std::optional<bool>(true)) {
      state.SkipWithError("a match where there is none");
      break;
    }
  }
}
BENCHMARK(BM_RegexpMeteredBound)
    ->Args({0, 100'000})
    ->Args({0, 1'000'000})
    ->Args({1, 100'000})
    ->Args({1, 1'000'000})
    ->Unit(benchmark::kMillisecond);

// A property of strings: the tree of emoji sequences on text without any, and on a row of them.
void BM_RegexpPropertyOfStrings(benchmark::State& state) {
  const urlpattern::RegexpMatcher matcher =
      urlpattern::RegexpMatcher::compile("^/(?:\\p{RGI_Emoji}|[a-z])+$", false).value();
  const std::string unit = state.range(0) == 0 ? "abcdefgh" : "\xF0\x9F\x87\xAE\xF0\x9F\x87\xB7";
  const std::string input = "/" + repeated(unit, 80'000);
  for (auto _ : state) {
    if (matcher.match(input, nullptr) != std::optional<bool>(true)) {
      state.SkipWithError("no match");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_RegexpPropertyOfStrings)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RegexpCompilePropertyOfStrings(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(urlpattern::RegexpMatcher::compile("\\p{RGI_Emoji}", false).ok());
  }
}
BENCHMARK(BM_RegexpCompilePropertyOfStrings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lintavel
