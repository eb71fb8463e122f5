#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "../support/operator_delete_to_free.hpp"
#include "platform/gtk/services/desktop_services.hpp"

// Failures injected from inside this test program: a thread start refused to the thread that
// asked for it, and one allocation of a chosen size refused to the notification worker.
namespace {

thread_local bool refuse_thread_starts = false;
std::atomic<std::size_t> refused_allocation_size{0};

bool on_notification_worker() {
  char name[16] = {};
  return pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
         std::strcmp(name, lintavel::gtk::LibnotifyService::worker_thread_name) == 0;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*),
                              void* argument) {
  using Start = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "pthread_create"));
  if (refuse_thread_starts) return EAGAIN;
  return start(thread, attributes, entry, argument);
}

void* operator new(std::size_t size) {
  std::size_t refused = refused_allocation_size.load();
  if (size == refused && on_notification_worker() &&
      refused_allocation_size.compare_exchange_strong(refused, 0))
    throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

namespace lintavel::gtk {
namespace {

std::string read_line(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

bool worker_running() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (read_line(task.path() / "comm") == LibnotifyService::worker_thread_name) return true;
  }
  return false;
}

// Waits, up to a generous bound, for the worker to end.
bool worker_ended() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (worker_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !worker_running();
}

NotificationRequest notification(std::string title) {
  NotificationRequest request;
  request.title = std::move(title);
  request.body = "body";
  return request;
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

// A service whose server is a bus that never answers: its worker, once started, waits inside the
// bus handshake until the test hangs up.
class NotificationWorker : public ::testing::Test {
 protected:
  void SetUp() override { setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1); }

  // The service goes first, without waiting for the worker; once the bus hangs up, the worker's
  // call fails and it ends, going on with only what it shares (freed memory, were it the service's).
  void end_the_worker() {
    service_.reset();
    bus_.hang_up();
    EXPECT_TRUE(worker_ended());
  }

  SilentBus bus_;
  std::unique_ptr<LibnotifyService> service_ = std::make_unique<LibnotifyService>("lintavel-test");
};

TEST_F(NotificationWorker, DestroyedWhileItsWorkerWaitsOnTheServer) {
  ASSERT_TRUE(service_->post_notification(notification("title")).ok());
  ASSERT_TRUE(bus_.client_waiting());
  EXPECT_TRUE(worker_running());
  end_the_worker();
}

// A worker that cannot be started costs the notification that asked for it, not the caller; the
// next notification starts it.
TEST_F(NotificationWorker, ThatCannotStartIsStartedByTheNextNotification) {
  refuse_thread_starts = true;
  EXPECT_TRUE(service_->post_notification(notification("lost")).ok());
  refuse_thread_starts = false;
  EXPECT_FALSE(worker_running());

  ASSERT_TRUE(service_->post_notification(notification("shown")).ok());
  EXPECT_TRUE(bus_.client_waiting());
  EXPECT_TRUE(worker_running());
  end_the_worker();
}

// No memory for one notification's texts drops that notification; the worker, and the process,
// go on to the next.
TEST_F(NotificationWorker, DropsANotificationWithoutMemoryForItsTexts) {
  const std::string title(5000, 't');
  refused_allocation_size = title.size() + 1;  // its copy with the terminator
  ASSERT_TRUE(service_->post_notification(notification(title)).ok());
  ASSERT_TRUE(service_->post_notification(notification("next")).ok());
  EXPECT_TRUE(bus_.client_waiting());
  EXPECT_EQ(refused_allocation_size, 0u) << "the worker never copied the title";
  end_the_worker();
}

}  // namespace
}  // namespace lintavel::gtk
