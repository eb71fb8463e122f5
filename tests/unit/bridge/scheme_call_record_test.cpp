#include "shell/bridge/scheme_call_record.hpp"

#include <gtest/gtest.h>

namespace lintavel::testing {
namespace {

using Record = SchemeCallRecord;

// An answer that takes `bytes` of the budget when kept for document "d".
CommandReply answer_of(std::size_t bytes) {
  return CommandReply::success_json(std::string(bytes - 1, 'x'));
}

TEST(SchemeCallRecord, AnswerGoesOnceToTheDocumentThatMadeTheCall) {
  Record record;
  record.keep_answer("main", 1, 2, "d", CommandReply::success_json("1"));  // never recorded: not kept
  record.record("main", 1, 2);
  EXPECT_FALSE(record.take_answer("main", 1, 2, "d"));
  record.keep_answer("main", 1, 2, "d", CommandReply::failure("no"));
  record.record("main", 3, 4);
  record.keep_answer("main", 3, 4, "", CommandReply::success_json("1"));  // no token: nobody could ask

  for (const auto& [webview, callback, error, document] :
       {std::tuple{"main", 1u, 2u, ""}, std::tuple{"main", 1u, 2u, "e"}, std::tuple{"main", 2u, 1u, "d"},
        std::tuple{"splash", 1u, 2u, "d"}, std::tuple{"main", 3u, 4u, ""}}) {
    EXPECT_FALSE(record.take_answer(webview, callback, error, document)) << webview << callback << document;
  }
  const auto kept = record.take_answer("main", 1, 2, "d");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->kind(), CommandReply::Kind::failure);
  EXPECT_EQ(kept->text(), "no");
  EXPECT_FALSE(record.take_answer("main", 1, 2, "d"));
  EXPECT_TRUE(record.ran("main", 1, 2));
}

TEST(SchemeCallRecord, AnswersStayWithinTheirByteBounds) {
  Record record;
  // One answer at the limit is kept, one byte more is not.
  record.record("main", 1, 1);
  record.keep_answer("main", 1, 1, "d", answer_of(Record::kAnswerBytes));
  record.record("main", 2, 2);
  record.keep_answer("main", 2, 2, "d", answer_of(Record::kAnswerBytes + 1));
  EXPECT_TRUE(record.take_answer("main", 1, 1, "d"));
  EXPECT_FALSE(record.take_answer("main", 2, 2, "d"));

  // Past the web view's total the oldest answers go; other web views keep theirs.
  record.record("splash", 1, 1);
  record.keep_answer("splash", 1, 1, "d", CommandReply::success_bytes(ByteBuffer(10, 1)));
  constexpr std::uint32_t fit = Record::kAnswerBytesPerWebView / Record::kAnswerBytes;
  for (std::uint32_t i = 10; i < 10 + fit + 2; ++i) {
    record.record("main", i, i);
    record.keep_answer("main", i, i, "d", answer_of(Record::kAnswerBytes));
  }
  EXPECT_FALSE(record.take_answer("main", 10, 10, "d"));
  EXPECT_FALSE(record.take_answer("main", 11, 11, "d"));
  for (std::uint32_t i = 12; i < 10 + fit + 2; ++i) {
    EXPECT_TRUE(record.take_answer("main", i, i, "d")) << i;
  }
  EXPECT_TRUE(record.take_answer("splash", 1, 1, "d"));

  // A taken answer frees its bytes.
  for (std::uint32_t i = 100; i < 100 + 3 * fit; ++i) {
    record.record("main", i, i);
    record.keep_answer("main", i, i, "d", answer_of(Record::kAnswerBytes));
    ASSERT_TRUE(record.take_answer("main", i, i, "d")) << i;
  }
}

}  // namespace
}  // namespace lintavel::testing
