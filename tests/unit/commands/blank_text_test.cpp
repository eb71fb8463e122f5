#include "shell/commands/blank_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lintavel {
namespace {

TEST(BlankText, UnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text;
    bool blank;
  };
  const Case cases[] = {
      {"", true},
      {" \t\n\v\f\r", true},
      {"\xC2\x85\xC2\xA0", true},                      // U+0085, U+00A0
      {"\xE1\x9A\x80", true},                          // U+1680
      {"\xE2\x80\x80\xE2\x80\x8A", true},              // U+2000, U+200A
      {"\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF", true},  // U+2028, U+2029, U+202F
      {"\xE2\x81\x9F\xE3\x80\x80", true},              // U+205F, U+3000
      {"\xE2\x80\x8B", false},                         // U+200B ZERO WIDTH SPACE is not white space
      {"\xE2\x80\x8C", false},                         // U+200C
      {"\xEF\xBB\xBF", false},                         // U+FEFF
      {"\x1C", false},
      {std::string("\0", 1), false},
      {"  token  ", false},
      {"\r\n\xD8\xAA", false},  // Persian letter after white space
  };
  for (const auto& c : cases) EXPECT_EQ(is_blank_text(c.text), c.blank) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace lintavel
