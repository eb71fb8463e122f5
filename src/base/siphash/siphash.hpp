// SipHash-1-3 with 128-bit output: the keyed hash of the embedded asset table's perfect-hash lookup.
#pragma once

#include <cstdint>
#include <span>

namespace lintavel {

struct SipHash128 {
  std::uint64_t first = 0;
  std::uint64_t second = 0;

  friend bool operator==(const SipHash128&, const SipHash128&) = default;
};

// Hashes `data` under the 128-bit key (k0, k1), with one compression and three finalisation rounds.
[[nodiscard]] SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1,
                                       std::span<const std::uint8_t> data);

// The same rounds with two compression and four finalisation rounds, for checking against the
// published reference vectors of the algorithm.
[[nodiscard]] SipHash128 siphash24_128(std::uint64_t k0, std::uint64_t k1,
                                       std::span<const std::uint8_t> data);

}  // namespace lintavel
