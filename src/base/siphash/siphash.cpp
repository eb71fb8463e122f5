/*
 * Computes SipHash with 128-bit output over a byte span under a 128-bit key. One template carries
 * the compression and finalisation round counts, and the two exported functions instantiate it as
 * 1-3 and 2-4. Input is consumed as little-endian 64-bit words, and a final word packs the
 * trailing bytes with the length.
 */
#include "base/siphash/siphash.hpp"

namespace lintavel {
namespace {

// Called only with shifts between 13 and 32, so neither shift amount reaches 64.
constexpr std::uint64_t rotl(std::uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  // Builds the word from the highest byte down, giving a little-endian read whatever the host's
  // byte order.
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

template <int C, int D>
SipHash128 siphash_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;  // the 128-bit output variant

  // Rounds the size down to a multiple of 8: for 11 bytes, whole = 8, leaving 3 bytes for the last
  // word.
  const std::size_t whole = data.size() & ~std::size_t{7};
  for (std::size_t at = 0; at < whole; at += 8) {
    const std::uint64_t m = load_le64(data.data() + at);
    s.v3 ^= m;
    for (int i = 0; i < C; ++i) s.round();
    s.v0 ^= m;
  }
  // The top byte holds the length modulo 256, and the trailing bytes fill the low bytes: for 11
  // bytes this starts as 0x0B << 56.
  std::uint64_t last = static_cast<std::uint64_t>(data.size() & 0xff) << 56;
  for (std::size_t i = 0; i < data.size() - whole; ++i) {
    last |= static_cast<std::uint64_t>(data[whole + i]) << (8 * i);
  }
  s.v3 ^= last;
  for (int i = 0; i < C; ++i) s.round();
  s.v0 ^= last;

  s.v2 ^= 0xee;
  for (int i = 0; i < D; ++i) s.round();
  SipHash128 out;
  // The two output halves come from two successive finalisations of the same state.
  out.first = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  for (int i = 0; i < D; ++i) s.round();
  out.second = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return out;
}

}  // namespace

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
  return siphash_128<1, 3>(k0, k1, data);
}

SipHash128 siphash24_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
  return siphash_128<2, 4>(k0, k1, data);
}

}  // namespace lintavel
