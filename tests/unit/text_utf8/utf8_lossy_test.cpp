#include "base/utf8/utf8_lossy.hpp"

#include <gtest/gtest.h>

namespace lintavel {
namespace {

TEST(Utf8LossyTest, KeepsValidTextAndReplacesEachMaximalIllFormedSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"logo.png", "logo.png"},
      {"\xD9\x84\xDB\x8C\xD9\x86\xD8\xAA\xD8\xA7\xD9\x88\xD9\x84",
       "\xD9\x84\xDB\x8C\xD9\x86\xD8\xAA\xD8\xA7\xD9\x88\xD9\x84"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes
      {"a\xFF"
       "b",
       "a" + fffd + "b"},                               // never a lead byte
      {"\xC0\xAF", fffd + fffd},                        // overlong lead
      {"\xE0\x80\x80", fffd + fffd + fffd},             // overlong three-byte form
      {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xE2\x82", fffd},                               // cut short: one replacement
      {"\xE2\x82"
       "A",
       fffd + "A"},
      {"\xF0\x9F\x98", fffd},
      {std::string("\x00", 1), std::string("\x00", 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.input;
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected) << c.input;
  }
}

TEST(ReplaceNulCharactersTest, EachNulBecomesOneReplacementAndNothingElseChanges) {
  using namespace std::string_literals;
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(replace_nul_characters("ab\0cd"s), "ab" + fffd + "cd");
  EXPECT_EQ(replace_nul_characters("\0\0"s), fffd + fffd);
  EXPECT_EQ(replace_nul_characters("\0"s), fffd);
  EXPECT_EQ(replace_nul_characters(""), "");
  // Other bytes, ill-formed ones included, are not this function's concern.
  EXPECT_EQ(replace_nul_characters("\xD9\x84 \xFF\n"s), "\xD9\x84 \xFF\n");
}

}  // namespace
}  // namespace lintavel
