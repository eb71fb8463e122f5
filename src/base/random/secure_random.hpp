// Bytes from the operating system's cryptographically secure random source.
#pragma once

#include <cstddef>
#include <span>

#include "base/result.hpp"

namespace lintavel {

// Fills `out` completely or fails with the system's error text; never falls back to a weaker source.
[[nodiscard]] Status fill_secure_random(std::span<std::byte> out);

}  // namespace lintavel
