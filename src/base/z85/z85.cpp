/*
 * Encodes bytes as Z85 text: each 4-byte group, packed big-endian into 32 bits, becomes five
 * base-85 digits drawn from the alphabet.
 */
#include "base/z85/z85.hpp"

#include <cstdint>

namespace lintavel {
namespace {

constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

Result<std::string> encode_z85(std::span<const std::byte> data) {
  if (data.size() % 4 != 0) {
    return make_error("z85 input length must be a multiple of 4");
  }
  std::string text;
  text.reserve(data.size() / 4 * 5);
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      group = group << 8 | std::to_integer<std::uint32_t>(data[i + k]);
    }
    char chunk[5];
    // Filling from index 4 down puts the most significant digit first; a group of 85 gives digits
    // 0,0,0,1,0.
    for (int k = 4; k >= 0; --k) {
      chunk[k] = kAlphabet[group % 85];
      group /= 85;
    }
    text.append(chunk, 5);
  }
  return text;
}

}  // namespace lintavel
