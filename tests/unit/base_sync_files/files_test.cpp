/*
 * Checks the file helpers, each test in a fresh temporary folder. Error texts carry the OS error
 * number, a missing file reads as an empty optional, atomic replacement leaves only the target,
 * and a failed replacement keeps the old content. TearDown restores owner permissions before
 * deleting, because one test makes the folder read-only.
 */
#include "base/files/files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lintavel {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lintavel-files-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

TEST_F(Files, IoErrorTextCarriesTheOsCode) {
  EXPECT_EQ(io_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_text(13), "Permission denied (os error 13)");
}

TEST_F(Files, MissingFileIsNotAnError) {
  auto read = read_file_if_exists(root_ / "absent.json");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_FALSE(read->has_value());
}

TEST_F(Files, ReadingAFolderFails) {
  auto read = read_file_if_exists(root_);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "Is a directory (os error 21)");
}

TEST_F(Files, ReplaceWritesWholeFileAndLeavesNoTemporary) {
  const fs::path file = root_ / "data.json";
  ASSERT_TRUE(replace_file_atomically(file, "[1,2,3]").ok());
  ASSERT_TRUE(replace_file_atomically(file, "[]").ok());
  auto read = read_file_if_exists(file);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->value(), "[]");
  // A single directory entry means no temporary file from the replacement is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(Files, ReplaceFailsWithTheOsTextAndKeepsTheOldFile) {
  const fs::path missing_folder = root_ / "gone" / "data.json";
  auto status = replace_file_atomically(missing_folder, "[]");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");

  // Root bypasses folder permission bits, so the read-only check below would not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const fs::path file = root_ / "data.json";
  ASSERT_TRUE(replace_file_atomically(file, "old").ok());
  // Without write permission on the folder, no new file can be created there, so the replacement
  // fails and the old content is read back unchanged.
  fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(replace_file_atomically(file, "new").error(), "Permission denied (os error 13)");
  fs::permissions(root_, fs::perms::owner_all);
  EXPECT_EQ(read_file_if_exists(file)->value(), "old");
}

TEST_F(Files, EnsureDirectoryCreatesParentsAndRefusesAFile) {
  EXPECT_TRUE(ensure_directory(root_ / "a" / "b" / "c").ok());
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
  // An existing directory is accepted.
  EXPECT_TRUE(ensure_directory(root_ / "a").ok());
  std::ofstream(root_ / "plain") << "x";
  // A path that runs through a regular file fails with the not-a-directory text.
  auto status = ensure_directory(root_ / "plain" / "sub");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace lintavel
