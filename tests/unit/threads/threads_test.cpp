#include "base/threads/threads.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace lintavel {
namespace {

struct Observed {
  std::string name;
  std::size_t stack_size = 0;
};

TEST(ThreadsTest, RunsTheBodyUnderItsNameAndStackAndHandsBackTheResult) {
  constexpr std::size_t kStack = std::size_t{8} * 1024 * 1024;
  auto thread = spawn_named_thread<Observed>("kesta-generated-context-creation", kStack, [] {
    Observed observed;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    observed.name = name;
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &observed.stack_size);
    pthread_attr_destroy(&attributes);
    return observed;
  });
  ASSERT_TRUE(thread.ok()) << thread.error();
  EXPECT_EQ(thread->name(), "kesta-generated-context-creation");
  auto observed = thread->join();
  ASSERT_TRUE(observed.ok()) << observed.error();
  EXPECT_EQ(observed->name, "kesta-generated");  // the system keeps 15 bytes
  EXPECT_GE(observed->stack_size, kStack);
}

TEST(ThreadsTest, AnExceptionInTheBodyBecomesAnErrorOfJoin) {
  auto thread =
      spawn_named_thread<int>("thrower", 1024 * 1024, []() -> int { throw std::runtime_error("boom"); });
  ASSERT_TRUE(thread.ok());
  const auto joined = thread->join();
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.error(), "thread 'thrower' ended abnormally: boom");
}

TEST(ThreadsTest, AThreadThatCannotStartNamesItsStackAndTheSystemError) {
  // No system grants a stack of 2^62 bytes.
  const std::size_t huge = std::size_t{1} << 62;
  bool ran = false;
  auto thread = spawn_named_thread<int>("huge", huge, [&] {
    ran = true;
    return 0;
  });
  ASSERT_FALSE(thread.ok());
  EXPECT_THAT(thread.error(), ::testing::StartsWith("unable to create thread with 4398046511104MiB stack: "));
  EXPECT_THAT(thread.error(), ::testing::HasSubstr("(os error "));
  EXPECT_FALSE(ran);
}

TEST(ThreadsTest, ADroppedHandleStillWaitsForItsThread) {
  int value = 0;
  {
    auto thread = spawn_named_thread<int>("dropped", 1024 * 1024, [&] { return value = 7; });
    ASSERT_TRUE(thread.ok());
  }
  EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace lintavel
