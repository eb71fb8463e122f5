/*
 * Checks replace_file_atomically and remove_stray_temporaries inside a fresh folder for each test.
 * It covers whole-content replacement, OS error texts, following symbolic links, refusing nodes
 * that are not regular files, immutable and read-only files, keeping mode and owner, and sweeping
 * leftover temporaries. SetUp creates root_ with mkdtemp and TearDown removes it. The helpers read
 * bytes, list entry names and write bytes for the assertions. Some tests fork: one child drops its
 * privileges, one holds an flock on a temporary, and one races saves against sweeps.
 */
#include "base/files/replace_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../support/immutable_file.hpp"
#include "../support/special_nodes.hpp"

namespace lintavel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file through rdbuf. A file that cannot be opened yields an empty string instead
// of throwing, so a missing file shows up as a failed comparison.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Keeps only the bare names of the direct entries, hidden dot-files included, in a sorted set.
// Tests compare whole folders with it regardless of order and spot any temporary left behind.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The unnamed ofstream is flushed and closed at the end of the full expression, so the bytes are
// on disk before the next statement reads or replaces them. An existing file is truncated.
void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

using test_support::HangGuard;
using test_support::make_special_node;
using test_support::NodeKind;
using test_support::set_immutable;
using test_support::special_nodes;

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be writable and root_ is
    // read from pattern only afterwards. Each test gets a folder of its own.
    std::string pattern = (fs::temp_directory_path() / "lintavel-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

// Two saves in a row show that replacement truncates: "[]" written over "[1,2,3]" must read back
// as exactly "[]". A single entry in root_ shows that no temporary survives.
TEST_F(ReplaceFile, WritesWholeFileAndLeavesNoTemporary) {
  const std::string file = (root_ / "data.json").string();
  ASSERT_TRUE(replace_file_atomically(file, "[1,2,3]").ok());
  ASSERT_TRUE(replace_file_atomically(file, "[]").ok());
  EXPECT_EQ(slurp(file), "[]");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(ReplaceFile, FailureGivesTheOsTextAndKeepsTheOldFile) {
  // The parent folder "gone" never exists, so the save fails with ENOENT. Errors render as the
  // system text followed by "(os error N)".
  auto missing = replace_file_atomically((root_ / "gone" / "data.json").string(), "[]");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(io_error_text(missing.error()), "No such file or directory (os error 2)");

  // A folder standing where the file should be cannot be replaced by a file.
  fs::create_directory(root_ / "taken");
  // The file inside makes the folder non-empty.
  std::ofstream(root_ / "taken" / "inside") << "x";
  auto blocked = replace_file_atomically((root_ / "taken").string(), "[]");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(io_error_text(blocked.error()), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(root_ / "taken"));
  // Only "taken" remains: the failed saves left no temporary, and "gone" was never created.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(ReplaceFile, SymbolicLinksStayAndTheFileTheyLeadToIsReplaced) {
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> links;  // link path below the root, what it holds
    std::string target;                                      // below the root
  };
  const std::vector<Case> cases = {
      {"absolute", {{"data.json", (root_ / "elsewhere" / "real.json").string()}}, "elsewhere/real.json"},
      {"relative", {{"data.json", "../elsewhere/real.json"}}, "elsewhere/real.json"},
      {"chain", {{"data.json", "hop.json"}, {"hop.json", "../elsewhere/real.json"}}, "elsewhere/real.json"},
  };
  for (const Case& c : cases) {
    // Each case rebuilds both folders, so links and targets from the previous case cannot leak
    // into it.
    fs::remove_all(root_ / "here");
    fs::remove_all(root_ / "elsewhere");
    fs::create_directories(root_ / "here");
    fs::create_directories(root_ / "elsewhere");
    write_file(root_ / c.target, "old");
    // Relative link contents resolve from the link's own folder, so "../elsewhere/real.json"
    // inside here/ reaches root_/elsewhere/real.json. In the chain, data.json leads to hop.json
    // and hop.json leads to the target.
    for (const auto& [link, to] : c.links) fs::create_symlink(to, root_ / "here" / link);
    const std::set<std::string> before = names_in(root_ / "here");

    const fs::path file = root_ / "here" / "data.json";
    ASSERT_TRUE(replace_file_atomically(file.string(), "[1]").ok()) << c.label;
    // A plain rename onto data.json would turn the link into a regular file, so the link must
    // still be a link after the save.
    EXPECT_TRUE(fs::is_symlink(file)) << c.label;
    EXPECT_EQ(slurp(root_ / c.target), "[1]") << c.label;
    // Neither folder gains or loses an entry, so whatever temporary the save used is gone again.
    EXPECT_EQ(names_in(root_ / "here"), before) << c.label;
    EXPECT_EQ(names_in(root_ / "elsewhere"), std::set<std::string>{"real.json"}) << c.label;
  }

  // A link to a file that does not exist yet: the file is created where the link points.
  fs::remove(root_ / "elsewhere" / "real.json");
  // The link now dangles. The save still succeeds and the file appears at the link's target.
  ASSERT_TRUE(replace_file_atomically((root_ / "here" / "data.json").string(), "[2]").ok());
  EXPECT_TRUE(fs::is_symlink(root_ / "here" / "data.json"));
  EXPECT_EQ(slurp(root_ / "elsewhere" / "real.json"), "[2]");

  // Two links pointing at each other never resolve, so the save must fail with the ELOOP text
  // instead of looping.
  fs::create_symlink("loop-b", root_ / "loop-a");
  fs::create_symlink("loop-a", root_ / "loop-b");
  auto looped = replace_file_atomically((root_ / "loop-a").string(), "[]");
  ASSERT_FALSE(looped.ok());
  EXPECT_EQ(io_error_text(looped.error()), "Too many levels of symbolic links (os error 40)");
}

// Renaming over a FIFO, socket or device would put a regular file in its place (as root, even over
// the system's null device): such a node is refused, directly or through a link, and left as it is.
TEST_F(ReplaceFile, RefusesNodesThatAreNoRegularFileAndLeavesThem) {
  // Opening a FIFO can block until a peer opens the other end, so this test runs under HangGuard.
  const HangGuard guard(20);
  const fs::path node_path = root_ / "node";
  const fs::path link = root_ / "data.json";
  // special_nodes gives each node kind with its label and the exact error text its refusal must
  // produce.
  for (const auto& node : special_nodes()) {
    ASSERT_TRUE(make_special_node(node_path, node.kind)) << node.label;
    fs::create_symlink("node", link);
    struct stat before {};
    ASSERT_EQ(::lstat(node_path.c_str(), &before), 0);
    // Each node is tried directly and through the link "data.json" that points at it.
    for (const fs::path& file : {node_path, link}) {
      auto refused = replace_file_atomically(file.string(), "[]");
      ASSERT_FALSE(refused.ok()) << node.label << " as " << file;
      EXPECT_EQ(io_error_text(refused.error()), node.error) << node.label << " as " << file;
      struct stat after {};
      ASSERT_EQ(::lstat(node_path.c_str(), &after), 0);
      // Unchanged mode, inode and device number after the attempt show that the node was neither
      // replaced nor recreated.
      EXPECT_EQ(after.st_mode, before.st_mode) << node.label;
      EXPECT_EQ(after.st_ino, before.st_ino) << node.label;
      EXPECT_EQ(after.st_rdev, before.st_rdev) << node.label;
      EXPECT_TRUE(fs::is_symlink(link)) << node.label;
      EXPECT_EQ(names_in(root_), (std::set<std::string>{"node", "data.json"})) << node.label;
    }
    // Both names are freed so the next node kind can reuse them.
    fs::remove(node_path);
    fs::remove(link);
  }
}

TEST_F(ReplaceFile, KeepsTheModeAndOwnerOfTheFileItReplaces) {
  const fs::path file = root_ / "data.json";
  ASSERT_TRUE(replace_file_atomically(file.string(), "new").ok());
  struct stat created {};
  ASSERT_EQ(::stat(file.c_str(), &created), 0);
  // A newly created file gets 0600. Masking with 07777 keeps the permission, setuid, setgid and
  // sticky bits and drops the file-type bits.
  EXPECT_EQ(created.st_mode & 07777, 0600u) << "a new file is the user's alone";

  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  const bool root = ::geteuid() == 0;
  // Only root may hand a file to another owner, so the owner half of the check runs only as root.
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(replace_file_atomically(file.string(), "newer").ok());
  struct stat kept {};
  ASSERT_EQ(::stat(file.c_str(), &kept), 0);
  // The replacement carries over the 0664 set above, not the 0600 a new file would get.
  EXPECT_EQ(kept.st_mode & 07777, 0664u);
  if (root) {
    EXPECT_EQ(kept.st_uid, 65534u);
    EXPECT_EQ(kept.st_gid, 65534u);
  }
  EXPECT_EQ(slurp(file), "newer");
}

TEST_F(ReplaceFile, RefusesAnImmutableFileAndLeavesItAsItIs) {
  const fs::path file = root_ / "data.json";
  write_file(file, "kept");
  // set_immutable reports false where the flag cannot be set, and the test then skips instead of
  // failing.
  if (!set_immutable(file, true))
    GTEST_SKIP() << "no immutable flag here (needs root and a file system with it)";
  auto refused = replace_file_atomically(file.string(), "new");
  // The flag is cleared before any assertion, because a failing ASSERT returns at once and
  // TearDown could not remove an immutable file.
  set_immutable(file, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(io_error_text(refused.error()), "Operation not permitted (os error 1)");
  EXPECT_EQ(slurp(file), "kept");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"data.json"});
}

// Mode bits stop every user but root: a read-only file in a folder the user may write to is still
// refused, though the folder would let a rename replace it.
TEST_F(ReplaceFile, RefusesAReadOnlyFileOfAnUnprivilegedUser) {
  fs::create_directory(root_ / "home");
  const fs::path file = root_ / "home" / "data.json";
  write_file(file, "kept");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // Both branches compare the same string: "saved" on success, otherwise the error text.
  auto attempt = [&] {
    auto result = replace_file_atomically(file.string(), "new");
    return result.ok() ? std::string("saved") : io_error_text(result.error());
  };
  // Without root, the 0444 mode alone must refuse the save.
  if (::geteuid() != 0) {
    EXPECT_EQ(attempt(), "Permission denied (os error 13)");
  } else {
    // Run the save as "nobody", who owns the folder and the file.
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    // With folder and file owned by the dropped user, only the mode bits can explain a refusal.
    ASSERT_EQ(::chown((root_ / "home").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    // The pipe carries the child's result text back to the parent.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(channel[0]);
      // The group is dropped before the user, because after setresuid the process may no longer
      // change its group. Exit code 2 marks a failed drop and fails the status check below.
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
      const std::string text = attempt();
      (void)!::write(channel[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[256];
    // read returns 0 only once every write end is closed. The parent closed its own end above, so
    // end of file comes when the child exits.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that died by a signal or failed to drop privileges fails here rather than comparing
    // an empty text.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(text, "Permission denied (os error 13)");
  }
  // In both branches the file keeps its content and no temporary remains in home/.
  EXPECT_EQ(slurp(file), "kept");
  EXPECT_EQ(names_in(root_ / "home"), std::set<std::string>{"data.json"});
}

// A process that holds the lock of a temporary, as a save in progress does, until it is killed.
class LockHolder {
 public:
  // Forks a child that creates or opens the temporary, takes an exclusive flock, reports one byte
  // on the pipe and then pauses until killed. The lock stays held as long as the child lives.
  explicit LockHolder(const fs::path& temporary) {
    int ready[2];
    // If the pipe fails, pid_ stays -1 and locked_ stays false, so end() does nothing.
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(temporary.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) (void)!::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    char byte = 0;
    ::close(ready[1]);
    // locked_ becomes true only when the child's byte arrives, that is, after the child got the
    // lock.
    locked_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { end(); }
  [[nodiscard]] bool locked() const { return locked_; }
  // SIGKILL followed by waitpid reaps the child, which releases its lock. Setting pid_ to -1 turns
  // the destructor's second call into a no-op.
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // Holds -1 in the parent when there is no child to kill, and 0 only inside the child.
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST_F(ReplaceFile, RemovesStrayTemporariesButNeverOneARunningSaveHolds) {
  const HangGuard guard(20);
  const fs::path file = root_ / "data.json";
  // This stray temporary has the exact name shape and no lock, so the save's own sweep must remove
  // it.
  write_file(root_ / ".data.json.lintavel-save-Ab3xZ9", "left by a killed save");
  // This temporary is locked like a save in progress and must survive the sweep.
  LockHolder running(root_ / ".data.json.lintavel-save-Live00");
  ASSERT_TRUE(running.locked());
  // Names a person may give a file, the shape older versions gave temporaries (which people choose
  // too), and names that only look like a temporary of this file.
  std::set<std::string> others = {"data.json.tmp-backup",
                                  "data.json.tmp-Ab3xZ9",
                                  "data.json.bak",
                                  "data.json.lintavel-save-Ab3xZ9",
                                  ".other.json.lintavel-save-Ab3xZ9",
                                  ".data.json.lintavel-save-",
                                  ".data.json.lintavel-save-Ab3xZ",
                                  ".data.json.lintavel-save-Ab3xZ9x",
                                  ".data.json.lintavel-save-Ab3x.9",
                                  ".data.json.lintavel-save.Ab3xZ9"};
  // Every one of these must survive with its "not ours" content.
  for (const std::string& name : others) write_file(root_ / name, "not ours");
  // Nodes of the exact shape that no save makes: left as they are, and never waited on.
  ASSERT_TRUE(make_special_node(root_ / ".data.json.lintavel-save-Fifo00", NodeKind::fifo));
  fs::create_symlink("data.json.bak", root_ / ".data.json.lintavel-save-Link00");
  others.insert({".data.json.lintavel-save-Fifo00", ".data.json.lintavel-save-Link00"});

  // The save sweeps by itself, before any explicit remove_stray_temporaries call.
  ASSERT_TRUE(replace_file_atomically(file.string(), "[1]").ok());
  std::set<std::string> expected = others;
  // Ab3xZ9 is missing from the expected set, which is what proves the sweep removed it.
  expected.insert({"data.json", ".data.json.lintavel-save-Live00"});
  EXPECT_EQ(names_in(root_), expected);

  // Once its process is gone, the lock is too: the next sweep takes the temporary.
  running.end();
  // With the holder killed, its flock is released and Live00 becomes an ordinary stray temporary.
  remove_stray_temporaries(file.string());
  expected.erase(".data.json.lintavel-save-Live00");
  EXPECT_EQ(names_in(root_), expected);
  EXPECT_EQ(slurp(file), "[1]");
  for (const std::string& name : others) {
    // symlink_status makes the Link00 link and the Fifo00 FIFO count as non-regular, so they are
    // skipped. Reading the FIFO here would block.
    if (fs::is_regular_file(fs::symlink_status(root_ / name))) {
      EXPECT_EQ(slurp(root_ / name), "not ours") << name;
    }
  }
}

// Two instances at once: one saves without pause while the other sweeps without pause. No save may
// lose its temporary to the sweep.
TEST_F(ReplaceFile, SweepsNeverTakeTheTemporaryOfASaveInProgress) {
  const fs::path file = root_ / "data.json";
  const pid_t saver = ::fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    int failures = 0;
    // An exit status holds only 8 bits, so the count of failed saves is capped at 100 to keep it
    // from wrapping.
    for (int i = 0; i < 400; ++i)
      failures += replace_file_atomically(file.string(), std::to_string(i)).ok() ? 0 : 1;
    ::_exit(failures > 100 ? 100 : failures);
  }
  int status = 0;
  while (::waitpid(saver, &status, WNOHANG) == 0) remove_stray_temporaries(file.string());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed (at most 100 counted)";
  // The last of the 400 saves wrote "399". Any other content means a save lost its temporary to a
  // sweep or was overtaken.
  EXPECT_EQ(slurp(file), "399");
  // Neither side left a temporary behind.
  EXPECT_EQ(names_in(root_), std::set<std::string>{"data.json"});
}

}  // namespace
}  // namespace lintavel
