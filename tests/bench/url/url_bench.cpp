// Parse and serialise throughput of the URL parser (URLs per second).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "base/url/web_url.hpp"
#include "url_test_data.hpp"

namespace {

struct Case {
  std::string input;
  std::optional<lintavel::WebUrl> base;
};

// Every input of the web-platform-tests URL data whose base (if any) parses.
const std::vector<Case>& url_test_inputs() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> out;
    for (const auto& test : lintavel::testing::load_shared_json("wpt/url/urltestdata.json")) {
      if (!test.is_object()) continue;
      Case c{test.at("input").get<std::string>(), std::nullopt};
      if (test.at("base").is_string()) {
        auto base = lintavel::parse_web_url(test.at("base").get<std::string>());
        if (!base.ok()) continue;
        c.base = std::move(base).value();
      }
      out.push_back(std::move(c));
    }
    return out;
  }();
  return cases;
}

void BM_ParseAndSerialiseTestData(benchmark::State& state) {
  const auto& cases = url_test_inputs();
  for (auto _ : state) {
    for (const auto& c : cases) {
      auto url = lintavel::parse_web_url(c.input, c.base ? &*c.base : nullptr);
      if (url.ok()) benchmark::DoNotOptimize(url->href());
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cases.size()));
}
BENCHMARK(BM_ParseAndSerialiseTestData);

// The kind of address the shell checks on every page call.
void BM_ParseAndSerialiseTypical(benchmark::State& state) {
  const std::string input = "https://app.lintavel.ir/workspace/tasks/1289?view=board&sort=due#top";
  for (auto _ : state) {
    auto url = lintavel::parse_web_url(input);
    benchmark::DoNotOptimize(url->href());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndSerialiseTypical);

// Hosts that go through UTS #46 processing.
void BM_ParseInternationalHost(benchmark::State& state) {
  const std::string input = "https://پیدا.لینتاول.example/مسیر";
  for (auto _ : state) {
    auto url = lintavel::parse_web_url(input);
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseInternationalHost);

}  // namespace

BENCHMARK_MAIN();
