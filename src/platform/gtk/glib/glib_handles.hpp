// Owning handles for GObject and GLib resources, so nothing is released by hand.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace lintavel::gtk {

// Owns one reference of a GObject.
template <typename T>
class ObjectRef {
 public:
  ObjectRef() = default;
  // Takes over a reference the caller owns (a "transfer full" return value).
  static ObjectRef adopt(T* object) { return ObjectRef(object); }
  // Adds a reference of its own.
  static ObjectRef retain(T* object) {
    if (object) g_object_ref(object);
    return ObjectRef(object);
  }
  ObjectRef(const ObjectRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ObjectRef& operator=(ObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ObjectRef() {
    if (object_) g_object_unref(object_);
  }
  [[nodiscard]] T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit ObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// A weak reference to a GObject: it keeps nothing alive, and gives nothing once the object is gone.
template <typename T>
class WeakObjectRef {
 public:
  explicit WeakObjectRef(T* object = nullptr) { g_weak_ref_init(&ref_, object); }
  ~WeakObjectRef() { g_weak_ref_clear(&ref_); }
  WeakObjectRef(const WeakObjectRef&) = delete;
  WeakObjectRef& operator=(const WeakObjectRef&) = delete;
  void set(T* object) { g_weak_ref_set(&ref_, object); }
  // A reference of its own while the object lives; empty after.
  [[nodiscard]] ObjectRef<T> get() const {
    return ObjectRef<T>::adopt(static_cast<T*>(g_weak_ref_get(&ref_)));
  }

 private:
  mutable GWeakRef ref_;
};

// Owns any GLib-allocated value released by `Free`.
template <typename T, void (*Free)(T*)>
struct FreeWith {
  void operator()(T* value) const {
    if (value) Free(value);
  }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, FreeWith<T, Free>>;

inline void free_chars(char* text) {
  g_free(text);
}
using OwnedChars = Owned<char, &free_chars>;
using OwnedError = Owned<GError, &g_error_free>;
using OwnedBytes = Owned<GBytes, &g_bytes_unref>;
using OwnedVariant = Owned<GVariant, &g_variant_unref>;

}  // namespace lintavel::gtk
