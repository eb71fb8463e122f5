#include "base/files/replace_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/io/files.hpp"

namespace lintavel {
namespace {

// How stray temporaries are told from live ones, across processes:
//
// A save holds an exclusive flock on its temporary from just after creating it until the temporary
// has been renamed or removed. The kernel drops that lock when the saving process dies, however it
// dies, so a temporary nobody holds a lock on belongs to no running save and may go. The sweep
// removes a temporary only while it holds the lock itself, after checking that the name still
// leads to the file it locked.
//
// Between mkostemp and flock a save does not hold the lock yet, and a sweep may remove its file in
// that moment. So a save, once it holds the lock, checks that its file still has a name; if a sweep
// came first, the file has none and the save starts again with a new temporary. From then on no
// sweep can remove it, since removing needs the lock the save now holds.

// A temporary is named ".<file name>.lintavel-save-XXXXXX": hidden, with a tag of its own and a random
// part, a name no person gives a file, so a sweep that takes only this exact shape never meets a
// file of the user's. Names of the shape "<file name>.tmp-XXXXXX" that older versions used are left
// alone: people do choose names like "data.json.tmp-backup".
constexpr std::string_view kTemporaryTag = ".lintavel-save-";
constexpr std::size_t kTemporaryRandomLength = 6;  // the XXXXXX of mkostemp
constexpr int kMaxSymlinkDepth = 40;               // as the kernel's own limit
constexpr int kMaxTemporaryAttempts = 16;

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Closes the descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// The file a path names once symbolic links in its last part are followed (a dangling link gives
// the path it points to), and that file's status when it exists.
struct Target {
  std::string path;
  std::optional<struct stat> status;
};

IoResult<Target> resolve_target(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth <= kMaxSymlinkDepth; ++depth) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) return Target{current, std::nullopt};
      return io_error_from_os(errno);
    }
    if (!S_ISLNK(status.st_mode)) return Target{current, status};
    std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0) return io_error_from_os(errno);
    if (static_cast<std::size_t>(length) == link.size()) continue;  // the link changed meanwhile: read again
    link.resize(static_cast<std::size_t>(length));
    current = link.front() == '/' ? link : folder_of(current) + "/" + link;
  }
  return io_error_from_os(ELOOP);
}

std::string temporary_prefix_of(std::string_view file_name) {
  return "." + std::string(file_name) + std::string(kTemporaryTag);
}

bool is_temporary_of(std::string_view entry, std::string_view file_name) {
  const std::string prefix = temporary_prefix_of(file_name);
  if (entry.size() != prefix.size() + kTemporaryRandomLength || !entry.starts_with(prefix)) return false;
  for (char c : entry.substr(prefix.size())) {
    const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric) return false;
  }
  return true;
}

void remove_if_unlocked(int folder, const char* name) {
  // Only a regular file can be a temporary; no other node is even opened.
  struct stat found {};
  if (::fstatat(folder, name, &found, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(found.st_mode)) return;
  // Any access mode can hold the lock; a temporary keeps the mode of the file it was to replace.
  Descriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0)
    file.reset(::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return;
  struct stat locked {};
  if (::fstat(file.get(), &locked) != 0 || !S_ISREG(locked.st_mode)) return;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;  // a running save holds it
  struct stat named {};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) return;
  ::unlinkat(folder, name, 0);
}

void sweep_temporaries_of(const std::string& target) {
  Descriptor folder(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return;
  DIR* listing = ::fdopendir(::dup(folder.get()));
  if (listing == nullptr) return;
  const std::string file_name = name_of(target);
  while (const dirent* entry = ::readdir(listing)) {
    if (is_temporary_of(entry->d_name, file_name)) remove_if_unlocked(folder.get(), entry->d_name);
  }
  ::closedir(listing);
}

// The temporary of one save: locked for as long as it exists under its name, removed on every
// failure path, released once it has been renamed.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    // Removed before the descriptor (and with it the lock) goes, so no sweep meets it unlocked.
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  [[nodiscard]] int create(const std::string& target) {
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
      path_ = folder_of(target) + "/" + temporary_prefix_of(name_of(target)) +
              std::string(kTemporaryRandomLength, 'X');
      // mkostemp makes the file private to the user, which suits the user's own data.
      fd_.reset(::mkostemp(path_.data(), O_CLOEXEC));
      if (fd_.get() < 0) {
        path_.clear();
        return errno;
      }
      if (::flock(fd_.get(), LOCK_EX) != 0) return errno;
      struct stat status {};
      if (::fstat(fd_.get(), &status) != 0) return errno;
      if (status.st_nlink > 0) return 0;
      path_.clear();  // a sweep removed it before the lock was taken
    }
    return EEXIST;
  }
  [[nodiscard]] int fd() const { return fd_.get(); }
  [[nodiscard]] const std::string& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
  Descriptor fd_;
};

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Gives the temporary the owner (where this process may set it) and the mode of the file it replaces.
int take_over_owner_and_mode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    // Only a privileged process may give a file away; others may still keep its group.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  const mode_t wanted = old.st_mode & 07777;
  if (::fchmod(fd, wanted) != 0) {
    // File systems without modes of their own give every file the same one: nothing changes then.
    const int error = errno;
    if (::fstat(fd, &now) != 0 || (now.st_mode & 07777) != wanted) return error;
  }
  return 0;
}

}  // namespace

void remove_stray_temporaries(const std::string& path) {
  auto target = resolve_target(path);
  if (target) sweep_temporaries_of(target.value().path);
}

IoStatus replace_file_atomically(const std::string& path, std::string_view bytes) {
  auto resolved = resolve_target(path);
  if (!resolved) return resolved.error();
  const Target& target = resolved.value();
  // A FIFO, socket or device is no file to replace: renaming over it would put a file in its place.
  if (target.status) {
    if (auto regular = require_regular_file(target.status->st_mode); !regular) return regular.error();
  }
  // The kernel's own verdict for this process (immutable files, read-only mounts, mode bits for
  // anyone but root): a file the user may not write stays as it is, though its folder would allow
  // replacing it.
  if (target.status && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return io_error_from_os(errno);
  }
  sweep_temporaries_of(target.path);

  TemporaryFile temporary;
  if (const int error = temporary.create(target.path); error != 0) return io_error_from_os(error);
  if (const int error = write_all(temporary.fd(), bytes); error != 0) return io_error_from_os(error);
  if (target.status) {
    if (const int error = take_over_owner_and_mode(temporary.fd(), *target.status); error != 0) {
      return io_error_from_os(error);
    }
  }
  if (::fsync(temporary.fd()) != 0) return io_error_from_os(errno);
  // Looked at again just before the rename: another node may have taken the file's place meanwhile.
  struct stat now {};
  if (::lstat(target.path.c_str(), &now) == 0) {
    if (auto regular = require_regular_file(now.st_mode); !regular) return regular.error();
  }
  // Renamed while still locked: unlocked, a sweep could take it between the close and the rename.
  if (::rename(temporary.path().c_str(), target.path.c_str()) != 0) return io_error_from_os(errno);
  temporary.release();
  // Make the rename itself durable; a failure here still leaves a complete file.
  const int folder = ::open(folder_of(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return IoDone{};
}

}  // namespace lintavel
