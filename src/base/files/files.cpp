/*
 * Whole-file reads and replacement on POSIX descriptors: a scoped FileDescriptor closes on every
 * exit, interrupted calls (EINTR) are retried, and each OS failure becomes an Error carrying
 * io_error_text. replace_file_atomically writes a temporary beside the target, syncs and closes
 * it, renames it over the target and then syncs the folder. Every failure before the rename
 * unlinks the temporary.
 */
#include "base/files/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace lintavel {
namespace {

// Closes a descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // Closes now, reporting the error that close itself may give (delayed write errors).
  [[nodiscard]] int close_now() {
    const int result = ::close(fd_);
    // Marked closed so the destructor does not close the number again, even when close failed.
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

Error io_error(int os_error) {
  return make_error(io_error_text(os_error));
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than asked, so the loop drops what was written and sends the
    // rest.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return io_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok_status();
}

}  // namespace

std::string io_error_text(int os_error) {
  return std::system_category().message(os_error) + " (os error " + std::to_string(os_error) + ")";
}

Status ensure_directory(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return io_error(error.value());
  return ok_status();
}

Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A missing file is success with an empty optional; any other open failure is an error.
    if (errno == ENOENT) return std::optional<std::string>();
    return io_error(errno);
  }
  FileDescriptor file(fd);
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return io_error(errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>(std::move(bytes));
}

Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // mkostemp replaces the six X's in place, and keeping the temporary in the same folder keeps the
  // later rename on one file system, where it is atomic.
  std::string temporary = path.string() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return io_error(errno);
  FileDescriptor file(fd);
  auto discard = [&](int os_error) {
    ::unlink(temporary.c_str());
    return io_error(os_error);
  };
  // mkostemp creates the file private to the user, which suits the user's own data.
  if (Status written = write_all(file.get(), bytes); !written.ok()) {
    ::unlink(temporary.c_str());
    return written;
  }
  if (::fsync(file.get()) != 0) return discard(errno);
  // Close is checked because a write error may only show up here; fd_ is already -1, so discard
  // only unlinks.
  if (const int close_error = file.close_now(); close_error != 0) return discard(close_error);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return discard(errno);
  // Make the rename itself durable; a failure here leaves a complete file either way.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return ok_status();
}

}  // namespace lintavel
