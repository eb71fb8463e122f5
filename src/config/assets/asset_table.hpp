// The embedded asset table: the splash page, logo and fonts, brotli-compressed in constant program
// data, found by exact request path through a perfect hash.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lintavel {

struct AssetDisplacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

// One stored asset: its request path (begins with "/") and its complete brotli stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> stored;
};

// A content-security-policy hash that the local-page service would add to a configured policy.
struct PolicyHash {
  enum class Kind { script, style };
  Kind kind = Kind::script;
  std::string_view value;
};

struct PagePolicyHashes {
  std::string_view key;
  std::span<const PolicyHash> hashes;
};

// Per-page policy hashes, keyed like the assets themselves.
struct PagePolicyTable {
  std::span<const AssetDisplacement> displacements;
  std::span<const PagePolicyHashes> entries;
  std::uint64_t hash_seed = 0;
};

// The compiled-in lookup data; every span refers to constant program data.
struct AssetRecord {
  std::span<const AssetDisplacement> displacements;
  std::span<const AssetEntry> entries;
  std::uint64_t hash_seed = 0;
  std::span<const PolicyHash> shared_hashes;
  PagePolicyTable page_hashes;
};

// The one slot that `key` may occupy in a table of `entry_count` entries, or nothing when the
// table has no displacements or no entries. The caller still compares the key stored there.
[[nodiscard]] std::optional<std::size_t> perfect_hash_slot(std::uint64_t hash_seed,
                                                           std::span<const AssetDisplacement> displacements,
                                                           std::size_t entry_count, std::string_view key);

// Read-only and lock-free: every lookup decodes into a buffer of its own.
class AssetTable {
 public:
  explicit AssetTable(AssetRecord record) : record_(record) {}

  // Called by the shell once it runs; these assets need no preparation.
  void prepare_assets() const {}

  // The decoded bytes of the entry stored under exactly `key`, or nothing when there is no such
  // entry or its stream does not decode to its end.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> lookup_asset(std::string_view key) const;

  // Every entry, in stored order, still compressed.
  [[nodiscard]] std::span<const AssetEntry> list_assets() const { return record_.entries; }

  // The shared policy hashes followed by those of the page `key`.
  [[nodiscard]] std::vector<PolicyHash> asset_policy_hashes(std::string_view key) const;

  [[nodiscard]] const AssetRecord& record() const { return record_; }

 private:
  AssetRecord record_;
};

}  // namespace lintavel
