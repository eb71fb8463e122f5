// Epoch milliseconds from the system clock: the one time scale of the system.
#pragma once

#include <cstdint>
#include <functional>

namespace lintavel {

// Milliseconds since 1970-01-01 UTC; a clock set before 1970 counts as 0.
[[nodiscard]] std::int64_t now_epoch_millis();

// A source of epoch milliseconds, so time-dependent code can be tested with a fixed clock.
using EpochClock = std::function<std::int64_t()>;

[[nodiscard]] EpochClock system_epoch_clock();

}  // namespace lintavel
