// Any request address, and any version text, must be answered without a fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/semver/semver.hpp"
#include "config/context/built_in_context.hpp"
#include "shell/local_pages/local_pages.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintavel;
  static const AssetTable table(embedded_asset_record());
  const std::string input(reinterpret_cast<const char*>(data), size);

  // Every address under the local origin finds at least the splash page.
  const auto response =
      serve_local_page(table, std::string(kLocalPagePrefix) + input, "http://kesta.localhost");
  if (response.status != 200 || response.body.empty()) std::abort();

  // A version that parses formats back to the same text.
  if (const auto version = parse_version(input); version.ok() && format_version(*version) != input)
    std::abort();
  return 0;
}
