/*
 * Creates the per-process invoke key from 16 secure random bytes and compares candidate keys
 * against it.
 */
#include "shell/bridge/invoke_key.hpp"

#include <array>
#include <cstddef>

#include "base/random/secure_random.hpp"
#include "base/z85/z85.hpp"

namespace lintavel {

bool InvokeKey::matches(std::string_view candidate) const noexcept {
  if (candidate.size() != text_.size()) {
    return false;
  }
  // A differing bit stays set in the accumulator, so the loop always walks the whole length and
  // yields true only when every byte matched.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    difference |= static_cast<unsigned char>(text_[i] ^ candidate[i]);
  }
  return difference == 0;
}

Result<InvokeKey> make_invoke_key() {
  std::array<std::byte, 16> bytes{};
  if (auto filled = fill_secure_random(bytes); !filled) {
    return std::move(filled).take_error();
  }
  auto text = encode_z85(bytes);
  if (!text) {
    return std::move(text).take_error();
  }
  return InvokeKey(std::move(text).value());
}

}  // namespace lintavel
