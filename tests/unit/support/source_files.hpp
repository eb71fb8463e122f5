// Reading the project's own committed files from tests, to compare embedded data with its source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lintavel::test_support {

// The bytes of `relative` under the source tree (LINTAVEL_SOURCE_DIR of the test target).
inline std::vector<std::uint8_t> read_source(const std::string& relative) {
  std::ifstream in(std::string(LINTAVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace lintavel::test_support
