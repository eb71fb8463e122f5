#include "base/io/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace lintavel {
namespace {

// Closes the descriptor on every path out of a read.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

IoStatus require_regular_file(mode_t mode) {
  if (S_ISREG(mode)) return IoDone{};
  if (S_ISDIR(mode)) return io_error_from_os(EISDIR);
  const char* what = S_ISFIFO(mode)   ? "not a regular file: a named pipe"
                     : S_ISSOCK(mode) ? "not a regular file: a socket"
                     : S_ISCHR(mode)  ? "not a regular file: a character device"
                     : S_ISBLK(mode)  ? "not a regular file: a block device"
                                      : "not a regular file";
  return IoError{IoErrorKind::other, 0, what};
}

IoResult<std::string> read_file_bytes(const std::string& path) {
  // The node is looked at before it is opened, so a device is never opened at all. Its opened
  // descriptor is looked at again, for a node put in the file's place in between: opening without
  // blocking is what keeps a FIFO from waiting for a writer then.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return io_error_from_os(errno);
  if (auto regular = require_regular_file(named.st_mode); !regular) return regular.error();
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return io_error_from_os(errno);
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) return io_error_from_os(errno);
  if (auto regular = require_regular_file(opened.st_mode); !regular) return regular.error();
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return io_error_from_os(errno);
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return io_error_from_os(errno);
    }
    if (count == 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  return content;
}

IoResult<std::string> read_text_file(const std::string& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(bytes.value())) return invalid_utf8_io_error();
  return bytes;
}

IoStatus delete_file(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return IoDone{};
  const int error = errno;
  // The kernel checks that the file system is writable before it looks the name up, so a file that
  // is not there can come back as "Read-only file system"; what the caller needs to know is that
  // there is no such file.
  struct stat status {};
  if (error != ENOENT && ::lstat(path.c_str(), &status) != 0 && errno == ENOENT)
    return io_error_from_os(ENOENT);
  return io_error_from_os(error);
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace lintavel
