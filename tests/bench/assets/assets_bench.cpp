// Decoding the embedded assets and serving local pages: time per call and decoded MB/s.
#include <benchmark/benchmark.h>

#include "config/assets/asset_table.hpp"
#include "config/context/built_in_context.hpp"
#include "shell/local_pages/local_pages.hpp"

namespace lintavel {
namespace {

// Built on the first call and shared by every benchmark after that.
const AssetTable& table() {
  static const AssetTable assets(embedded_asset_record());
  return assets;
}

void BM_LookupAsset(benchmark::State& state) {
  // range(0) picks the asset by its position in list_assets; DenseRange gives 0 to 3, so the table
  // needs at least four entries. Each run is labelled with the asset's key.
  const AssetEntry& entry = table().list_assets()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(entry.key));
  std::size_t decoded = 0;
  for (auto _ : state) {
    auto bytes = table().lookup_asset(entry.key);
    // The sizes are summed over all iterations, so SetBytesProcessed reports decoded bytes per
    // second.
    decoded += bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(decoded));
}
BENCHMARK(BM_LookupAsset)->DenseRange(0, 3);

void BM_ServeLocalPage(benchmark::State& state, const char* address) {
  std::size_t served = 0;
  for (auto _ : state) {
    auto response = serve_local_page(table(), address, "http://kesta.localhost");
    served += response.body.size();
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(served));
}
// The root address names no file, so it goes through resolve_local_asset's fallbacks; the logo
// address names its asset directly.
BENCHMARK_CAPTURE(BM_ServeLocalPage, root, "kesta://localhost/");
BENCHMARK_CAPTURE(BM_ServeLocalPage, logo, "kesta://localhost/logo.png");

}  // namespace
}  // namespace lintavel
