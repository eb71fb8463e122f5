// Z85 text encoding of binary data (ZeroMQ RFC 32).
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "base/result.hpp"

namespace lintavel {

// Each 4-byte group, read big-endian, becomes 5 characters; the length must be a multiple of 4.
[[nodiscard]] Result<std::string> encode_z85(std::span<const std::byte> data);

}  // namespace lintavel
