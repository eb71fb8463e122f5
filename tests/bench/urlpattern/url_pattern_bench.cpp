// Cost of the two pattern checks an access decision makes: one page-origin pattern, one label glob.
#include <benchmark/benchmark.h>

#include <cstring>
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

// Wildcards between fixed texts: the own matcher, a pass per step over the text.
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

// A run of wildcards that cannot match: linear in the text for each wildcard.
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

// Wildcards between fixed texts over a long path: a pass per step, linear in the path. Each case gives the
// path pattern, the path's repeated unit and its last text; arg 0 is the path's length in bytes and arg 1
// whether the groups are captured too (exec) or the URL only tested.
struct LongPathCase {
  const char* pattern;
  const char* unit;
  const char* tail;
};

constexpr LongPathCase kLongPathCases[] = {
    {"/*-*!", "-", ""},              // two full wildcards, no "!": every split fails
    {"/*-*!", "a-", "!"},            // the same, matching: the greedy split is after the last "-"
    {"/*/*/end", "a/", ""},          // full wildcards across segments, no "end"
    {"/:a-:b!", "-", ""},            // segment wildcards, no "!"
    {"/*-*-*-*-*-*-*-*!", "-", ""},  // eight full wildcards, no "!"
    {"/:x+/end", "ab/", "end"},      // a repeated segment group with its prefix: as many segments as fit
};

// Arg 1 says whether the benchmark captures groups (exec) or only tests for a match.
void run_match(benchmark::State& state, const UrlPattern& pattern, const WebUrl& url,
               const UrlPatternInput& input) {
  const bool capture = state.range(1) != 0;
  for (auto _ : state) {
    if (capture) {
      benchmark::DoNotOptimize(pattern.exec(input).value());
    } else {
      benchmark::DoNotOptimize(pattern.test(url));
    }
  }
}

void BM_LongPathPattern(benchmark::State& state, const LongPathCase& shape) {
  UrlPatternInit init;
  init.pathname = shape.pattern;
  const UrlPattern pattern = make_url_pattern(init).value();
  std::string path = "/";
  while (path.size() + std::strlen(shape.tail) < static_cast<std::size_t>(state.range(0))) {
    path += shape.unit;
  }
  path += shape.tail;
  const std::string address = "https://h" + path;
  const WebUrl url = parse_web_url(address).value();
  const UrlPatternInput input = address;
  run_match(state, pattern, url, input);
}

#define LONG_PATH_BENCHMARK(name, index)                             \
  BENCHMARK_CAPTURE(BM_LongPathPattern, name, kLongPathCases[index]) \
      ->ArgsProduct({{30'000, 100'000}, {0, 1}})                     \
      ->Unit(benchmark::kMillisecond)
LONG_PATH_BENCHMARK(two_wildcards_no_match, 0);
LONG_PATH_BENCHMARK(two_wildcards_match, 1);
LONG_PATH_BENCHMARK(wildcards_across_segments, 2);
LONG_PATH_BENCHMARK(two_named_segments, 3);
LONG_PATH_BENCHMARK(eight_wildcards, 4);
LONG_PATH_BENCHMARK(repeated_segment_group, 5);

// Many wildcards over a long path (arg 0 wildcards, arg 1 whether groups are captured): past 8 MiB of rows
// the matcher keeps only some rows, so memory stays near the square root of the steps times the path.
void BM_ManyWildcardsLongPath(benchmark::State& state) {
  const auto wildcards = static_cast<std::size_t>(state.range(0));
  std::string text = "/";
  for (std::size_t i = 1; i < wildcards; ++i) {
    text += "*-";
  }
  UrlPatternInit init;
  init.pathname = text + "*";
  const UrlPattern pattern = make_url_pattern(init).value();
  std::string address = "https://h/";
  while (address.size() < 200'000) {
    address += "abcd-";
  }
  const WebUrl url = parse_web_url(address).value();
  const UrlPatternInput input = address;
  run_match(state, pattern, url, input);
}
BENCHMARK(BM_ManyWildcardsLongPath)->ArgsProduct({{10, 300}, {0, 1}})->Unit(benchmark::kMillisecond);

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
