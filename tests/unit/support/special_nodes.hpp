// Nodes that are no regular file (a FIFO, a socket, device nodes), made in a test's own folder, and
// a guard that turns a read or write that waits on one of them into a failure instead of a hang.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace lintavel::test_support {

enum class NodeKind { fifo, socket, character_device, block_device };

struct SpecialNode {
  std::string_view label;
  NodeKind kind;
  std::string_view error;  // the text a read or a save of it gives
};

// Device nodes need root; the character device has the numbers of the null device and the block
// device those of the first loop device, so even a faulty test could do no harm through them.
inline std::vector<SpecialNode> special_nodes() {
  std::vector<SpecialNode> nodes = {
      {"FIFO", NodeKind::fifo, "not a regular file: a named pipe"},
      {"socket", NodeKind::socket, "not a regular file: a socket"},
  };
  if (::geteuid() == 0) {
    nodes.push_back(
        {"character device", NodeKind::character_device, "not a regular file: a character device"});
    nodes.push_back({"block device", NodeKind::block_device, "not a regular file: a block device"});
  }
  return nodes;
}

// Makes the node at `path`; false when it could not be made.
inline bool make_special_node(const std::filesystem::path& path, NodeKind kind) {
  switch (kind) {
    case NodeKind::fifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case NodeKind::socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.native().size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.native().size());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      // The bound name stays once the socket is closed: a socket file no one listens on.
      const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      return bound;
    }
    case NodeKind::character_device:
      return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case NodeKind::block_device:
      return ::mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
  }
  return false;
}

// Ends the test process with SIGALRM if the scope is not left within `seconds`.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
  ~HangGuard() { ::alarm(0); }
};

}  // namespace lintavel::test_support
