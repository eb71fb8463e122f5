#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kept_answers.hpp"
#include "platform/leaving_asks.hpp"

namespace lintavel {
namespace {

TEST(KeptAnswers, HandsOutEachAnswerOnceInArrivalOrder) {
  KeptAnswers kept;
  EXPECT_TRUE(kept.keep("first"));
  EXPECT_TRUE(kept.keep("second"));
  EXPECT_EQ(kept.take(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(kept.take().empty());
}

TEST(KeptAnswers, DropsAnswersPastEitherBoundAndFreesThemWhenTaken) {
  KeptAnswers by_count;
  for (std::size_t i = 0; i < KeptAnswers::kAnswers; ++i) ASSERT_TRUE(by_count.keep("x"));
  EXPECT_FALSE(by_count.keep("x"));
  EXPECT_EQ(by_count.take().size(), KeptAnswers::kAnswers);
  EXPECT_TRUE(by_count.keep("x"));

  KeptAnswers by_size;
  const std::string half(KeptAnswers::kBytes / 2, 'a');
  EXPECT_TRUE(by_size.keep(half));
  EXPECT_TRUE(by_size.keep(half));
  EXPECT_FALSE(by_size.keep("b"));
  EXPECT_EQ(by_size.take().size(), 2u);
  EXPECT_TRUE(by_size.keep(half));
  EXPECT_FALSE(by_size.keep(std::string(KeptAnswers::kBytes, 'c')));
}

// One event a letter: a digit is an ask, S a load that starts, A the started load abandoned, C a new
// document committed. The asks answered as stayed, and as left, in the order they were answered.
struct AskCase {
  const char* events;
  std::vector<int> stayed;
  std::vector<int> left;
};

TEST(LeavingAsks, AnswersEachAskFromTheLoadThatFollowsIt) {
  const AskCase cases[] = {
      {"1SA", {1}, {}},        // an answer without content, a download
      {"1SC", {}, {1}},        // the navigation happened
      {"1S2A", {1}, {}},       // 2 came while 1's load ran: its own load is still to come
      {"1S2ASC", {1}, {2}},    // ... and that one committed
      {"1S2ASA", {1, 2}, {}},  // ... or ended without a document too
      {"1A", {}, {}},          // no load of its own yet
      {"12SA", {1, 2}, {}},    // two asks before one load
      {"1SA2SC", {1}, {2}},    // each navigation on its own
      {"1C", {}, {1}},         // a document that commits answers every waiting ask
  };
  for (const auto& test : cases) {
    LeavingAsks<int> asks;
    std::vector<int> stayed, left;
    for (const char* event = test.events; *event; ++event) {
      switch (*event) {
        case 'S':
          asks.load_started();
          break;
        case 'A':
          for (int ask : asks.load_abandoned()) stayed.push_back(ask);
          break;
        case 'C':
          for (int ask : asks.document_replaced()) left.push_back(ask);
          break;
        default:
          EXPECT_TRUE(asks.add(*event - '0').empty());
      }
    }
    EXPECT_EQ(stayed, test.stayed) << test.events;
    EXPECT_EQ(left, test.left) << test.events;
  }
}

TEST(LeavingAsks, AnswersTheOldestAsLeftPastTheBound) {
  LeavingAsks<std::size_t> asks;
  for (std::size_t i = 0; i < LeavingAsks<std::size_t>::kWaiting; ++i) ASSERT_TRUE(asks.add(i).empty());
  EXPECT_EQ(asks.add(99), std::vector<std::size_t>{0});
  asks.load_started();
  const auto stayed = asks.load_abandoned();
  ASSERT_EQ(stayed.size(), LeavingAsks<std::size_t>::kWaiting);
  EXPECT_EQ(stayed.front(), 1u);
  EXPECT_EQ(stayed.back(), 99u);
}

}  // namespace
}  // namespace lintavel
