/*
 * Checks PoisonableMutex. lock returns an optional guard that dereferences to the value, and a
 * holder that ends by exception poisons the mutex for good. An exception thrown after the guard is
 * gone leaves the mutex usable.
 */
#include "base/sync/poisonable_mutex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace lintavel {
namespace {

TEST(PoisonableMutex, GuardsTheValue) {
  PoisonableMutex<int> counter(1);
  {
    // The result is an optional guard: one dereference gives the guard, a second gives the value.
    auto guard = counter.lock();
    ASSERT_TRUE(guard.has_value());
    **guard += 41;
  }
  auto guard = counter.lock();
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ(**guard, 42);
  EXPECT_FALSE(counter.poisoned());
}

TEST(PoisonableMutex, HolderThatEndsAbnormallyPoisonsForGood) {
  PoisonableMutex<int> counter(0);
  std::thread holder([&] {
    try {
      auto guard = counter.lock();
      **guard = 7;
      // The exception leaves the scope while the guard is still alive, and that is what poisons
      // the mutex.
      throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
  });
  holder.join();

  EXPECT_TRUE(counter.poisoned());
  // The lock is refused, and the call returns instead of blocking.
  EXPECT_FALSE(counter.lock().has_value());
  // The lock itself was released: a second attempt does not block and is still refused.
  EXPECT_FALSE(counter.lock().has_value());
}

TEST(PoisonableMutex, ExceptionOutsideTheHoldDoesNotPoison) {
  PoisonableMutex<int> counter(0);
  try {
    { auto guard = counter.lock(); }
    throw std::runtime_error("after release");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(counter.poisoned());
}

}  // namespace
}  // namespace lintavel
