// Decoding whole brotli streams (RFC 7932) into a fresh buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lintavel {

// Decodes one complete stream through 4,096-byte input and output buffers. A stream that is
// damaged, ends early or is followed by further bytes gives nothing: never partial output.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_brotli(std::span<const std::uint8_t> stream);

}  // namespace lintavel
