/*
 * Checks Result and Status: a Result holds either a value or an error text, a move-only value can
 * be moved out of an rvalue Result, and a void Status is built by ok_status or make_error.
 */
#include "base/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lintavel {
namespace {

Result<int> parse_digit(char c) {
  // make_error's return converts into Result<int>, so one function can return either kind.
  if (c < '0' || c > '9') return make_error(std::string("not a digit: ") + c);
  return c - '0';
}

TEST(Result, HoldsValueOrErrorText) {
  auto good = parse_digit('7');
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);

  auto bad = parse_digit('x');
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "not a digit: x");
}

TEST(Result, MovesOnlyValuesOut) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 5);
}

TEST(Result, VoidStatus) {
  Status fine = ok_status();
  EXPECT_TRUE(fine.ok());
  Status failed = make_error("boom");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "boom");
}

}  // namespace
}  // namespace lintavel
