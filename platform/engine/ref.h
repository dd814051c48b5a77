#pragma once

#include <memory>

namespace dustup::engine {

// A reference to a scene object or component that turns empty once the World has
// destroyed what it points at, so a scene field never dangles. Test it like a pointer.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads like a pointer
  template <class U>
  Ref(const std::shared_ptr<U>& p) : ptr_(p) {}  // NOLINT(google-explicit-constructor)
  template <class U>
  Ref(const Ref<U>& other) : ptr_(other.weak()) {}  // NOLINT(google-explicit-constructor)

  T* get() const { return ptr_.lock().get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() { ptr_.reset(); }

  const std::weak_ptr<T>& weak() const { return ptr_; }

 private:
  std::weak_ptr<T> ptr_;
};

}  // namespace dustup::engine
