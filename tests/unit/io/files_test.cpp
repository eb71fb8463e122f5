/*
 * Tests the file helpers: OS errors turned into kinds and display texts, reading files as bytes or
 * as strict UTF-8 text, refusing special nodes, deleting plain files only, joining paths, and
 * validating UTF-8. FilesTest gives each test a fresh scratch folder under the system temp
 * directory and removes it on teardown. Its at and write helpers address and fill files inside
 * that folder.
 */
#include "base/io/files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "../support/read_only_mount.hpp"
#include "../support/special_nodes.hpp"

namespace lintavel {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so concurrent runs and different
    // tests never share a folder. remove_all first clears anything left over from an earlier run.
    root_ = fs::temp_directory_path() / ("lintavel-io-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string at(const std::string& name) const { return (root_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the bytes as given, so line endings and invalid UTF-8 reach the file
    // unchanged.
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }

  fs::path root_;
};

TEST(IoErrorText, SystemMessageWithCodeOrFixedDescription) {
  // The OS text is followed by the errno value in parentheses, while the UTF-8 fault has a fixed
  // text and no code.
  EXPECT_EQ(io_error_text(io_error_from_os(ENOENT)), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_text(io_error_from_os(EISDIR)), "Is a directory (os error 21)");
  EXPECT_EQ(io_error_text(invalid_utf8_io_error()), "stream did not contain valid UTF-8");
  EXPECT_EQ(io_error_from_os(ENOENT).kind, IoErrorKind::not_found);
  // Not every errno value gets its own kind: EACCES falls into other.
  EXPECT_EQ(io_error_from_os(EACCES).kind, IoErrorKind::other);
  EXPECT_EQ(invalid_utf8_io_error().kind, IoErrorKind::invalid_data);
}

TEST_F(FilesTest, ReadTextFileReportsMissingFolderAndBadContent) {
  const auto missing = read_text_file(at("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, IoErrorKind::not_found);

  fs::create_directory(at("folder"));
  const auto folder = read_text_file(at("folder"));
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(io_error_text(folder.error()), "Is a directory (os error 21)");

  write("bad", std::string("tok\xff\xfe", 5));
  const auto bad = read_text_file(at("bad"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, IoErrorKind::invalid_data);
  // The same invalid bytes read fine as raw bytes; only the text read checks UTF-8.
  EXPECT_TRUE(read_file_bytes(at("bad")).ok());

  // A NUL is an ordinary character of the text: the literal is taken whole, past it.
  constexpr char with_nul[] = "توکن\r\n\0x";
  // sizeof minus one drops the literal's terminating NUL but keeps the one inside it.
  const std::string text(with_nul, sizeof with_nul - 1);
  write("good", text);
  auto good = read_text_file(at("good"));
  ASSERT_TRUE(good.ok());
  // The CRLF and the NUL come back exactly, with no newline conversion.
  EXPECT_EQ(good.value(), text);
}

// A FIFO, socket or device where a file is expected, directly or through a symbolic link, is refused
// with a text naming what it is, and never waited on.
TEST_F(FilesTest, ReadRefusesNodesThatAreNoRegularFile) {
  // Opening a FIFO for reading can block until a writer appears, so a hang guard is held across
  // the loop.
  const test_support::HangGuard guard(20);
  for (const auto& node : test_support::special_nodes()) {
    ASSERT_TRUE(test_support::make_special_node(at("node"), node.kind)) << node.label;
    // The link target is relative, so it resolves to the node in the same folder.
    fs::create_symlink("node", at("link"));
    for (const char* name : {"node", "link"}) {
      auto bytes = read_file_bytes(at(name));
      ASSERT_FALSE(bytes.ok()) << node.label << " as " << name;
      EXPECT_EQ(io_error_text(bytes.error()), node.error) << node.label << " as " << name;
      // Whatever the node type, the kind is other; only the text differs.
      EXPECT_EQ(bytes.error().kind, IoErrorKind::other) << node.label << " as " << name;
    }
    // Both names are removed so the next node type can reuse them.
    fs::remove(at("node"));
    fs::remove(at("link"));
  }
}

TEST_F(FilesTest, ReadsFilesLargerThanOneBuffer) {
  std::string big(100'000, 'x');
  // 997 is prime, so the marks fall at a different offset in each chunk of any power-of-two size,
  // and a dropped or repeated chunk changes the content.
  for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  write("big", big);
  auto read = read_file_bytes(at("big"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), big);
}

TEST_F(FilesTest, DeleteFileRemovesOnlyFiles) {
  write("file", "x");
  EXPECT_TRUE(delete_file(at("file")).ok());
  EXPECT_FALSE(fs::exists(at("file")));

  const auto again = delete_file(at("file"));
  ASSERT_FALSE(again.ok());
  // The second delete reports not_found.
  EXPECT_EQ(again.error().kind, IoErrorKind::not_found);

  fs::create_directory(at("folder"));
  const auto folder = delete_file(at("folder"));
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(io_error_text(folder.error()), "Is a directory (os error 21)");
  // The folder is left in place.
  EXPECT_TRUE(fs::is_directory(at("folder")));
}

// The kernel refuses an unlink on a read-only file system before it looks the name up: a file that
// is not there is still reported missing, and one that is there keeps the system's refusal.
TEST_F(FilesTest, DeleteFileOnAReadOnlyFileSystem) {
  write("file", "x");
  fs::create_directory(at("folder"));
  // on_read_only_mount runs the lambda while root_ is mounted read-only and returns an empty
  // result when no such mount can be made.
  const auto seen = test_support::on_read_only_mount(root_, [this] {
    std::string seen;
    // The names cover a missing file, a file under a missing folder, an existing file and an
    // existing folder.
    for (const char* name : {"missing", "missing-folder/file", "file", "folder"}) {
      const auto removed = delete_file(at(name));
      seen += std::string(name) + ": ";
      if (removed.ok()) {
        seen += "removed\n";
      } else {
        seen += removed.error().kind == IoErrorKind::not_found ? "not found\n"
                                                               : io_error_text(removed.error()) + "\n";
      }
    }
    return seen;
  });
  if (!seen) GTEST_SKIP() << "this machine lets no test make a read-only mount";
  EXPECT_EQ(*seen,
            "missing: not found\n"
            "missing-folder/file: not found\n"
            "file: Read-only file system (os error 30)\n"
            "folder: Read-only file system (os error 30)\n");
  // The refused file is still there.
  EXPECT_TRUE(fs::exists(at("file")));
}

TEST(JoinPath, AddsOneSeparator) {
  EXPECT_EQ(join_path("/data/app", "auth_token"), "/data/app/auth_token");
  // A base ending in "/" gets no second separator, and an empty base yields the name alone.
  EXPECT_EQ(join_path("/data/app/", "auth_token"), "/data/app/auth_token");
  EXPECT_EQ(join_path("", "auth_token"), "auth_token");
}

TEST(Utf8, StrictValidation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"سلام", true},
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE2\x82", false},          // cut short
      {"\x80", false},              // lone continuation
      {"a\xC3\x28", false},         // bad continuation
      {std::string("\0", 1), true},
  };
  // Each case is printed as escaped bytes when it fails.
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace lintavel
