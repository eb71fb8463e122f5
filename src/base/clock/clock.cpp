/*
 * Reads the system clock as whole epoch milliseconds and hands that reader out as the default
 * EpochClock.
 */
#include "base/clock/clock.hpp"

#include <chrono>

namespace lintavel {

std::int64_t now_epoch_millis() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return millis < 0 ? 0 : static_cast<std::int64_t>(millis);
}

EpochClock system_epoch_clock() { return &now_epoch_millis; }

}  // namespace lintavel
