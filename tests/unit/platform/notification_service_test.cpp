#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/gtk/services/desktop_services.hpp"

namespace lintavel::gtk {
namespace {

std::string read_line(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// Threads of this process that bear its own name: the test's and the service's worker, not the
// ones GLib names and keeps for itself.
std::size_t own_thread_count() {
  const std::string name = read_line("/proc/self/comm");
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    count += read_line(task.path() / "comm") == name;
  }
  return count;
}

// A session bus that takes connections and never answers: a client stays inside its handshake
// until the bus hangs up.
class SilentBus {
 public:
  SilentBus() : path_(std::filesystem::temp_directory_path() / ("silent-bus-" + std::to_string(getpid()))) {
    std::filesystem::remove(path_);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.string().copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 4), 0);
  }
  ~SilentBus() { hang_up(); }
  std::string address() const { return "unix:path=" + path_.string(); }

  // Waits for a client and for the first bytes of its handshake.
  bool client_waiting() {
    pollfd wait{listener_, POLLIN, 0};
    if (poll(&wait, 1, 10'000) != 1) return false;
    client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    pollfd bytes{client_, POLLIN, 0};
    char buffer[256];
    return poll(&bytes, 1, 10'000) == 1 && read(client_, buffer, sizeof buffer) > 0;
  }
  // Ends the client's connection and takes no more (a client may try again).
  void hang_up() {
    for (int* socket : {&client_, &listener_}) {
      if (*socket >= 0) close(*socket);
      *socket = -1;
    }
    std::filesystem::remove(path_);
  }

 private:
  std::filesystem::path path_;
  int listener_ = -1;
  int client_ = -1;
};

TEST(LibnotifyService, DestroyedWhileItsWorkerWaitsOnTheServer) {
  SilentBus bus;
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  const std::size_t threads_before = own_thread_count();
  auto service = std::make_unique<LibnotifyService>("lintavel-test");
  NotificationRequest request;
  request.title = "title";
  request.body = "body";
  ASSERT_TRUE(service->post_notification(request).ok());
  ASSERT_TRUE(bus.client_waiting());
  // The destructor does not wait for the worker, which is still inside its call.
  service.reset();
  // The call fails; the worker goes on with what it shares (freed memory, were it the service's)
  // and ends.
  bus.hang_up();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (own_thread_count() > threads_before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(own_thread_count(), threads_before);
}

}  // namespace
}  // namespace lintavel::gtk
