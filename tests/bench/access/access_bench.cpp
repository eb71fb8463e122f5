// Cost of one access decision and of building the access policy.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "allocation_counter.hpp"
#include "config/access/access_authority.hpp"
#include "config/permissions/built_in_permissions.hpp"

namespace lintavel {
namespace {

AccessAuthority make_authority() {
  PermissionCatalogue catalogue = make_permission_catalogue();
  auto table = build_grant_table(catalogue, "https://app.lintavel.ir");
  if (!table) std::abort();
  return new_access_authority(std::move(catalogue), std::move(table).value());
}

void decide(benchmark::State& state, std::string_view command) {
  const SharedAccessAuthority authority(make_authority());
  auto page = parse_web_url("https://app.lintavel.ir/tasks?view=week#today");
  if (!page) {
    state.SkipWithError("URL parser unavailable");
    return;
  }
  const CallOrigin origin = CallOrigin::of(classify_call_origin(*page), *page);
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

void BM_AdmittedRemoteDecision(benchmark::State& state) {
  decide(state, "get_desktop_app_info");
}
BENCHMARK(BM_AdmittedRemoteDecision);

void BM_RefusedRemoteDecision(benchmark::State& state) {
  decide(state, "set_secure_auth_token");
}
BENCHMARK(BM_RefusedRemoteDecision);

void BM_BuildAccessAuthority(benchmark::State& state) {
  for (auto _ : state) {
    AccessAuthority authority = make_authority();
    benchmark::DoNotOptimize(authority);
  }
}
BENCHMARK(BM_BuildAccessAuthority)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lintavel

BENCHMARK_MAIN();
