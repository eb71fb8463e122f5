// Naming the media type of common file formats from their leading bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lintavel {

// The media type whose signature `bytes` begin with, or nothing. Text is recognised only by a
// byte-order mark, as "text/plain".
[[nodiscard]] std::optional<std::string_view> sniff_media_type(std::span<const std::uint8_t> bytes);

}  // namespace lintavel
