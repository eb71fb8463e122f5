// Cost of the two pattern checks an access decision makes: one page-origin pattern, one label glob.
#include <benchmark/benchmark.h>

#include <string>

#include "base/glob/glob.hpp"
#include "base/url/web_url.hpp"
#include "base/urlpattern/url_pattern.hpp"

namespace lintavel {
namespace {

constexpr const char* kPageUrl = "https://app.lintavel.ir/workspace/tasks/1842?view=week#today";

void BM_OriginPatternTestParsedUrl(benchmark::State& state) {
  const UrlPattern pattern = compile_url_pattern("https://app.lintavel.ir/*").value();
  const WebUrl url = parse_web_url(kPageUrl).value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.test(url));
  }
}
BENCHMARK(BM_OriginPatternTestParsedUrl);

void BM_OriginPatternTestUrlString(benchmark::State& state) {
  const UrlPattern pattern = compile_url_pattern("https://app.lintavel.ir/*").value();
  const UrlPatternInput input = std::string(kPageUrl);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.test(input).value());
  }
}
BENCHMARK(BM_OriginPatternTestUrlString);

void BM_OriginPatternCompile(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(compile_url_pattern("https://app.lintavel.ir/*").ok());
  }
}
BENCHMARK(BM_OriginPatternCompile);

// Wildcards between fixed texts: the backtracking matcher with its memo of failed positions.
void BM_SegmentPatternTestParsedUrl(benchmark::State& state) {
  const UrlPattern pattern = compile_url_pattern("https://*.lintavel.ir/:area/*/:id").value();
  const WebUrl url = parse_web_url(kPageUrl).value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.test(url));
  }
}
BENCHMARK(BM_SegmentPatternTestParsedUrl);

// A custom regexp group: the expression engine.
void BM_RegexpPatternTestParsedUrl(benchmark::State& state) {
  const UrlPattern pattern = compile_url_pattern("https://app.lintavel.ir/:area/tasks/:id(\\d+)").value();
  const WebUrl url = parse_web_url(kPageUrl).value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.test(url));
  }
}
BENCHMARK(BM_RegexpPatternTestParsedUrl);

// A run of wildcards that cannot match: polynomial in the pattern and the text.
void BM_WildcardRunNoMatch(benchmark::State& state) {
  UrlPatternInit init;
  init.pathname = "/" + std::string(static_cast<std::size_t>(state.range(0)), '*') + "x";
  const UrlPattern pattern = make_url_pattern(init).value();
  const WebUrl url = parse_web_url("https://h/" + std::string(100, 'a')).value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.test(url));
  }
}
BENCHMARK(BM_WildcardRunNoMatch)->Arg(4)->Arg(16);

void BM_GlobMatchLabel(benchmark::State& state) {
  const GlobPattern pattern = compile_glob_pattern("splash").value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.matches("splash"));
  }
}
BENCHMARK(BM_GlobMatchLabel);

void BM_GlobMatchWildcardLabel(benchmark::State& state) {
  const GlobPattern pattern = compile_glob_pattern("task-[0-9]*").value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.matches("task-1842"));
  }
}
BENCHMARK(BM_GlobMatchWildcardLabel);

}  // namespace
}  // namespace lintavel
