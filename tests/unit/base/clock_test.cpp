/*
 * Reads the system epoch clock twice and checks that it lies past a fixed lower bound and does not
 * go backwards.
 */
#include "base/clock/clock.hpp"

#include <gtest/gtest.h>

namespace lintavel {
namespace {

TEST(Clock, SystemClockIsAfter2020AndMonotoneEnough) {
  const std::int64_t jan_2020 = 1577836800000;
  const auto a = now_epoch_millis();
  const auto b = system_epoch_clock()();
  EXPECT_GT(a, jan_2020);
  EXPECT_GE(b, a);
}

}  // namespace
}  // namespace lintavel
