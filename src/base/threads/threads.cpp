#include "base/threads/threads.hpp"

#include <cstring>

namespace lintavel::detail {
namespace {

// Linux keeps at most 15 bytes of a thread's name.
constexpr std::size_t kMaxOsNameBytes = 15;

// The stack size as the failure text names it: whole MiB where it is a whole number of MiB.
std::string describe_stack(std::size_t stack_size) {
  constexpr std::size_t kMiB = 1024 * 1024;
  if (stack_size % kMiB == 0) return std::to_string(stack_size / kMiB) + "MiB";
  return std::to_string(stack_size) + " bytes";
}

std::string system_error_text(int code) {
  char buffer[256];
  // The GNU form gives back a pointer that may or may not be `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

Result<pthread_t> start_thread(std::size_t stack_size, void* (*entry)(void*), void* arg) {
  const auto failed = [&](int code) {
    return make_error("unable to create thread with " + describe_stack(stack_size) +
                      " stack: " + system_error_text(code));
  };
  pthread_attr_t attributes;
  if (int code = pthread_attr_init(&attributes); code != 0) return failed(code);
  int code = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (code == 0) code = pthread_create(&thread, &attributes, entry, arg);
  pthread_attr_destroy(&attributes);
  if (code != 0) return failed(code);
  return thread;
}

void name_current_thread(std::string_view name) {
  // Naming is a courtesy for debuggers; a thread that cannot be named still runs.
  const std::string os_name(name.substr(0, kMaxOsNameBytes));
  (void)pthread_setname_np(pthread_self(), os_name.c_str());
}

Status join_thread(pthread_t thread) {
  if (int code = pthread_join(thread, nullptr); code != 0) {
    return make_error("failed to join thread: " + system_error_text(code));
  }
  return ok_status();
}

}  // namespace lintavel::detail
