// Counts heap allocations so a benchmark can report how many one operation makes.
#pragma once

#include <cstddef>

namespace lintavel {

[[nodiscard]] std::size_t allocation_count() noexcept;

}  // namespace lintavel
