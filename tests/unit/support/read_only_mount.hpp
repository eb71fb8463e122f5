// A folder seen through a read-only mount, for code that must cope with a read-only file system.
// The mount is made in a child process with a mount namespace of its own, so nothing outside the
// child ever sees it, and the folder is writable again for the test once the child is gone.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lintavel::test_support {

// Runs `body` in a child process in which `folder` is read-only and hands back the text it returned;
// nullopt when this machine lets no process make such a mount (no privilege for a mount namespace).
// `body` must not rely on threads of the test process: the child has only the calling one.
inline std::optional<std::string> on_read_only_mount(const std::filesystem::path& folder,
                                                     const std::function<std::string()>& body) {
  constexpr int no_mount = 77;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipe_fds[0]);
    const char* path = folder.c_str();
    const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount(path, path, nullptr, MS_BIND, nullptr) == 0 &&
                         ::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!mounted) ::_exit(no_mount);
    const std::string text = body();
    const bool written = ::write(pipe_fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == no_mount) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child process failed";
  return text;
}

}  // namespace lintavel::test_support
