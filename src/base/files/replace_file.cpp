#include "base/files/replace_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lintavel {
namespace {

// Removes the temporary file on every failure path; released once it has been renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  [[nodiscard]] bool create() {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) path_.clear();
    return fd_ >= 0;
  }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // Closes now, reporting the error that close itself may give (delayed write errors).
  [[nodiscard]] int close_now() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }
  void release() { path_.clear(); }

 private:
  std::string path_;
  int fd_ = -1;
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

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

IoStatus replace_file_atomically(const std::string& path, std::string_view bytes) {
  // mkostemp makes the file private to the user, which suits the user's own data.
  TemporaryFile temporary(path + ".tmp-XXXXXX");
  if (!temporary.create()) return io_error_from_os(errno);
  if (const int error = write_all(temporary.fd(), bytes); error != 0) return io_error_from_os(error);
  if (::fsync(temporary.fd()) != 0) return io_error_from_os(errno);
  if (const int error = temporary.close_now(); error != 0) return io_error_from_os(error);
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return io_error_from_os(errno);
  temporary.release();
  // Make the rename itself durable; a failure here still leaves a complete file.
  const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return IoDone{};
}

}  // namespace lintavel
