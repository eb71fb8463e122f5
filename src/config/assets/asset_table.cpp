/*
 * Finds embedded assets and per-page policy hashes through a two-level perfect hash. A 128-bit
 * keyed hash of the request path, seeded per table, picks a displacement pair, and that pair
 * combines the other hash words into one entry slot. The slot is only a candidate: callers compare
 * the stored key before decoding the brotli stream or appending page hashes.
 */
#include "config/assets/asset_table.hpp"

#include "base/brotli/brotli_decode.hpp"
#include "base/siphash/siphash.hpp"

namespace lintavel {

std::optional<std::size_t> perfect_hash_slot(std::uint64_t hash_seed,
                                             std::span<const AssetDisplacement> displacements,
                                             std::size_t entry_count, std::string_view key) {
  if (displacements.empty() || entry_count == 0) return std::nullopt;
  const auto hash =
      siphash13_128(0, hash_seed, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
  // The high 32 bits of the first word choose the displacement bucket; the low 32 bits of each
  // word feed the slot formula.
  const auto g = static_cast<std::uint32_t>(hash.first >> 32);
  const auto f1 = static_cast<std::uint32_t>(hash.first);
  const auto f2 = static_cast<std::uint32_t>(hash.second);
  const AssetDisplacement& d = displacements[g % displacements.size()];
  const std::uint32_t mixed = d.d2 + f1 * d.d1 + f2;  // unsigned: wraps at 32 bits
  return mixed % entry_count;
}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup_asset(std::string_view key) const {
  const auto slot = perfect_hash_slot(record_.hash_seed, record_.displacements, record_.entries.size(), key);
  if (!slot) return std::nullopt;
  const AssetEntry& entry = record_.entries[*slot];
  // Another key in the slot means the path is not stored, since each path has only this one
  // possible slot.
  if (entry.key != key) return std::nullopt;
  return decode_brotli(entry.stored);
}

std::vector<PolicyHash> AssetTable::asset_policy_hashes(std::string_view key) const {
  // The shared hashes are returned even when the page key is unknown.
  std::vector<PolicyHash> hashes(record_.shared_hashes.begin(), record_.shared_hashes.end());
  const auto& pages = record_.page_hashes;
  if (const auto slot = perfect_hash_slot(pages.hash_seed, pages.displacements, pages.entries.size(), key)) {
    const auto& entry = pages.entries[*slot];
    if (entry.key == key) hashes.insert(hashes.end(), entry.hashes.begin(), entry.hashes.end());
  }
  return hashes;
}

}  // namespace lintavel
