// The shell's registry of shared objects: one object per type, found by its type.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "base/result.hpp"

namespace lintavel {

class ManagedState {
 public:
  // Fails when an object of the same type is already held.
  template <typename T>
  [[nodiscard]] Status manage(std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    // typeid drops const: a `const T` and a `T` are the same entry.
    auto [it, inserted] = objects_.try_emplace(
        std::type_index(typeid(T)), std::const_pointer_cast<std::remove_cv_t<T>>(std::move(object)));
    if (!inserted) {
      return make_error(std::string("state for type '") + typeid(T).name() + "' is already managed");
    }
    return ok_status();
  }

  // Nothing (a null pointer) when no object of this type was registered.
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(std::type_index(typeid(T)));
    if (it == objects_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace lintavel
