#include "base/siphash/siphash.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace lintavel {
namespace {

// The reference key 00 01 .. 0f and messages 00 01 .. (n-1).
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

std::vector<std::uint8_t> counting_message(std::size_t length) {
  std::vector<std::uint8_t> message(length);
  for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<std::uint8_t>(i);
  return message;
}

// The 16 output bytes in the order the reference implementation writes them.
std::vector<std::uint8_t> output_bytes(const SipHash128& hash) {
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t word : {hash.first, hash.second}) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  }
  return bytes;
}

TEST(SipHashTest, MatchesTheReference128BitVectors) {
  // The published SipHash-2-4 128-bit vectors for messages of 0 and 1 bytes; the 1-3 variant shares
  // every step but the round counts.
  EXPECT_EQ(output_bytes(siphash24_128(kK0, kK1, counting_message(0))),
            (std::vector<std::uint8_t>{0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14,
                                       0xc7, 0x55, 0x02, 0x93}));
  EXPECT_EQ(output_bytes(siphash24_128(kK0, kK1, counting_message(1))),
            (std::vector<std::uint8_t>{0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11,
                                       0x9b, 0x22, 0xfc, 0x45}));
}

TEST(SipHashTest, OneThreeVariantPlacesTheAssetKeysAsTheStoredTableExpects) {
  // A table built elsewhere with seed 0xE207DE9EB6020399 and the one displacement (2, 0) holds
  // these keys in slots 0 to 3; slot = (2 * f1 + f2) mod 4 with f1, f2 the low halves of the words.
  const char* const keys[] = {"/index.html", "/PeydaWebFaNum-SemiBold.woff2", "/PeydaWebFaNum-Regular.woff2",
                              "/logo.png"};
  for (std::uint32_t slot = 0; slot < 4; ++slot) {
    const std::string_view key = keys[slot];
    const auto hash = siphash13_128(0, 0xE207DE9EB6020399ULL,
                                    {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
    const auto f1 = static_cast<std::uint32_t>(hash.first);
    const auto f2 = static_cast<std::uint32_t>(hash.second);
    EXPECT_EQ((2 * f1 + f2) % 4, slot) << key;
  }
  // And one digest pinned over a full block plus a 7-byte tail.
  EXPECT_EQ(siphash13_128(kK0, kK1, counting_message(15)),
            (SipHash128{0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL}));
}

}  // namespace
}  // namespace lintavel
