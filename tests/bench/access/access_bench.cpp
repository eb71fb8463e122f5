// Cost of one access decision and of building the access policy.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "allocation_counter.hpp"
#include "config/access/access_authority.hpp"
#include "config/context/built_in_context.hpp"
#include "config/context/identity.hpp"

namespace lintavel {
namespace {

// Aborts instead of returning an error, so every benchmark below can assume a valid authority; if
// the built-in policy fails to build, the whole run ends.
AccessAuthority make_authority() {
  auto authority = make_built_in_access_authority(kProductWebAppOrigin);
  if (!authority) std::abort();
  return std::move(authority).value();
}

void decide(benchmark::State& state, std::string_view command) {
  // Built once outside the timed loop, so each iteration times only the decision.
  const SharedAccessAuthority authority(make_authority());
  auto page = parse_web_url("https://app.lintavel.ir/tasks?view=week#today");
  if (!page) {
    state.SkipWithError("URL parser unavailable");
    return;
  }
  // The origin is classified once from a fixed page address, and every iteration reuses it.
  const CallOrigin origin = CallOrigin::of(classify_call_origin(*page), *page);
  // The allocation count is read before the loop and again after it; kAvgIterations divides the
  // difference by the iteration count, which gives the allocations per decision.
  const std::size_t before = allocation_count();
  for (auto _ : state) {
    auto decision = check_command_access(authority, command, origin, [] {
      return CallLabels{"main", "main"};
    });
    benchmark::DoNotOptimize(decision);
  }
  state.counters["allocs/decision"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                         benchmark::Counter::kAvgIterations);
}

// Uses the same page origin and labels as BM_RefusedRemoteDecision; only the command differs, so
// the two results set an admitted decision against a refused one.
void BM_AdmittedRemoteDecision(benchmark::State& state) {
  decide(state, "get_desktop_app_info");
}
BENCHMARK(BM_AdmittedRemoteDecision);

// The counterpart of BM_AdmittedRemoteDecision, with a command name that is expected to be
// refused.
void BM_RefusedRemoteDecision(benchmark::State& state) {
  decide(state, "set_secure_auth_token");
}
BENCHMARK(BM_RefusedRemoteDecision);

// The grant lookup alone: no lock, no label copies, no decision.
void BM_AdmittedRemoteGrantLookup(benchmark::State& state) {
  // Uses the same command, labels and origin as BM_AdmittedRemoteDecision, so comparing the two
  // shows what the rest of the decision costs.
  const AccessAuthority authority = make_authority();
  auto page = parse_web_url("https://app.lintavel.ir/tasks?view=week#today");
  if (!page) {
    state.SkipWithError("URL parser unavailable");
    return;
  }
  const CallOrigin origin = CallOrigin::of(classify_call_origin(*page), *page);
  for (auto _ : state) {
    auto grants = find_matching_grants(authority, "get_desktop_app_info", "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(BM_AdmittedRemoteGrantLookup);

void BM_BuildAccessAuthority(benchmark::State& state) {
  const std::size_t before = allocation_count();
  for (auto _ : state) {
    // The authority is built and destroyed in every iteration, so both the time and allocs/build
    // include its teardown.
    AccessAuthority authority = make_authority();
    benchmark::DoNotOptimize(authority);
  }
  state.counters["allocs/build"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildAccessAuthority)->Unit(benchmark::kMicrosecond);

void BM_BuildBuiltInContext(benchmark::State& state) {
  // The asset record is fetched once outside the loop; only the context build is timed.
  const AssetRecord assets = embedded_asset_record();
  const std::size_t before = allocation_count();
  for (auto _ : state) {
    auto context = make_built_in_context(assets, kProductWebAppOrigin);
    if (!context) state.SkipWithError("context build failed");
    benchmark::DoNotOptimize(context);
  }
  state.counters["allocs/build"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildBuiltInContext)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lintavel

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
