// Runs the reader over the JSON parsing test suite: y_ files must parse, n_ files must fail with one of the
// reader's fault texts, i_ files may go either way; nothing may crash.
#include "base/json/json.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace lintavel {
namespace {

// The full set of fault messages the reader may give; a rejected file whose message is not in this
// set fails the test.
const std::set<std::string>& fault_texts() {
  // A function-local static, built once on first use.
  static const std::set<std::string> texts = {
      "EOF while parsing a list",
      "EOF while parsing an object",
      "EOF while parsing a string",
      "EOF while parsing a value",
      "expected `:`",
      "expected `,` or `]`",
      "expected `,` or `}`",
      "expected ident",
      "expected value",
      "invalid escape",
      "invalid number",
      "number out of range",
      "invalid unicode code point",
      "control character (\\u0000-\\u001F) found while parsing a string",
      "key must be a string",
      "lone leading surrogate in hex escape",
      "trailing comma",
      "trailing characters",
      "unexpected end of hex escape",
      "recursion limit exceeded",
  };
  return texts;
}

TEST(JsonConformance, ParsingSuite) {
  const std::filesystem::path dir = std::filesystem::path(LINTAVEL_TEST_DATA_DIR) / "json/test_parsing";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int accepted = 0, rejected = 0, either = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    std::ifstream file(entry.path(), std::ios::binary);
    // Each file is read whole in binary mode, so any bytes, including invalid UTF-8 and NUL, reach
    // the parser unchanged.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string_view text(bytes.data(), bytes.size());

    auto value = parse_json(text);
    if (value) {
      // What parses writes back compactly and reads again to the same value.
      std::string compact = to_compact_json(*value);
      auto again = parse_json(compact);
      ASSERT_TRUE(again.ok()) << name << ": " << compact;
      EXPECT_EQ(*again, *value) << name;
    } else {
      EXPECT_TRUE(fault_texts().contains(value.error().message)) << name << ": " << value.error().message;
      EXPECT_TRUE(value.error().has_position()) << name;
    }
    // skip_value runs on every file, so a crash in it shows up anywhere, but its result is checked
    // only for y_ files.
    JsonReader skipper(text);
    auto skipped = skipper.skip_value();

    switch (name[0]) {
      case 'y':
        ++accepted;
        EXPECT_TRUE(value.ok()) << name << ": " << json_error_text(value.error());
        // finish() must also succeed after the skip.
        EXPECT_TRUE(skipped.ok() && skipper.finish().ok()) << name;
        break;
      case 'n':
        ++rejected;
        EXPECT_FALSE(value.ok()) << name;
        break;
      default:
        ++either;
    }
  }
  // Lower bounds on each count, so a missing or wrong folder cannot pass with few or no files.
  EXPECT_GT(accepted, 90);
  EXPECT_GT(rejected, 180);
  EXPECT_GT(either, 20);
}

}  // namespace
}  // namespace lintavel
