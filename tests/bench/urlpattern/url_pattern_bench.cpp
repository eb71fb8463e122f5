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
