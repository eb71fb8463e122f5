// Named threads with a chosen stack size whose result the starter waits for.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace lintavel {

namespace detail {

// What the starter and the thread share: the body, and the outcome once the body has ended.
template <typename T>
struct ThreadSlot {
  std::string name;
  std::function<T()> body;
  std::optional<T> value;
  std::string failure;  // set when the body ended by an exception
};

// Starts `entry(arg)` on a new joinable thread with a stack of `stack_size` bytes.
[[nodiscard]] Result<pthread_t> start_thread(std::size_t stack_size, void* (*entry)(void*), void* arg);
// Names the calling thread `name`, cut to what the system keeps.
void name_current_thread(std::string_view name);
[[nodiscard]] Status join_thread(pthread_t thread);

}  // namespace detail

// A started thread; `join` waits for it and gives its result. Joined at most once; a handle
// dropped without joining waits for its thread in the destructor, so the thread never outlives
// the data it was given.
template <typename T>
class [[nodiscard]] JoinHandle {
 public:
  JoinHandle(pthread_t thread, std::unique_ptr<detail::ThreadSlot<T>> slot, std::string name)
      : thread_(thread), slot_(std::move(slot)), name_(std::move(name)) {}
  JoinHandle(JoinHandle&& other) noexcept
      : thread_(other.thread_), slot_(std::move(other.slot_)), name_(std::move(other.name_)) {}
  JoinHandle& operator=(JoinHandle&&) = delete;
  JoinHandle(const JoinHandle&) = delete;
  JoinHandle& operator=(const JoinHandle&) = delete;
  ~JoinHandle() {
    if (slot_) (void)detail::join_thread(thread_);
  }

  [[nodiscard]] const std::string& name() const { return name_; }

  // The body's value, or an error when waiting failed or the body ended abnormally.
  [[nodiscard]] Result<T> join() {
    assert(slot_ && "a thread is joined once");
    auto slot = std::move(slot_);
    if (auto waited = detail::join_thread(thread_); !waited) return std::move(waited).take_error();
    if (!slot->value) return make_error("thread '" + name_ + "' ended abnormally: " + slot->failure);
    return std::move(*slot->value);
  }

 private:
  pthread_t thread_;
  std::unique_ptr<detail::ThreadSlot<T>> slot_;
  std::string name_;
};

// Starts `body` on a new thread named `name` with a stack of `stack_size` bytes. A thread that
// cannot be started gives "unable to create thread with <N>MiB stack: " + the system's error text.
template <typename T>
[[nodiscard]] Result<JoinHandle<T>> spawn_named_thread(std::string name, std::size_t stack_size,
                                                       std::function<T()> body) {
  auto slot = std::make_unique<detail::ThreadSlot<T>>();
  slot->name = name;
  slot->body = std::move(body);
  // The entry is a C callback: nothing may be thrown through it.
  auto entry = [](void* arg) -> void* {
    auto* shared = static_cast<detail::ThreadSlot<T>*>(arg);
    // Named from inside, so the name is in place before the body runs.
    detail::name_current_thread(shared->name);
    try {
      shared->value.emplace(shared->body());
    } catch (const std::exception& e) {
      shared->failure = e.what();
    } catch (...) {
      shared->failure = "unknown exception";
    }
    return nullptr;
  };
  auto started = detail::start_thread(stack_size, entry, slot.get());
  if (!started) return std::move(started).take_error();
  return JoinHandle<T>(*started, std::move(slot), std::move(name));
}

}  // namespace lintavel
