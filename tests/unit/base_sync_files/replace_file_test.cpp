#include "base/files/replace_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lintavel {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lintavel-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

TEST_F(ReplaceFile, WritesWholeFileAndLeavesNoTemporary) {
  const std::string file = (root_ / "data.json").string();
  ASSERT_TRUE(replace_file_atomically(file, "[1,2,3]").ok());
  ASSERT_TRUE(replace_file_atomically(file, "[]").ok());
  EXPECT_EQ(slurp(file), "[]");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(ReplaceFile, FailureGivesTheOsTextAndKeepsTheOldFile) {
  auto missing = replace_file_atomically((root_ / "gone" / "data.json").string(), "[]");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(io_error_text(missing.error()), "No such file or directory (os error 2)");

  // A folder standing where the file should be cannot be replaced by a file.
  fs::create_directory(root_ / "taken");
  std::ofstream(root_ / "taken" / "inside") << "x";
  auto blocked = replace_file_atomically((root_ / "taken").string(), "[]");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(io_error_text(blocked.error()), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(root_ / "taken"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace lintavel
