// Ref<T>: a non-owning reference to a scene object or component that reads as absent once its
// target is destroyed. Using an absent Ref through -> or * throws AbsentObject, which the engine
// catches where it calls into a component: the one operation stops, the failure is logged and
// the frame goes on. Test presence with `if (ref)` before use where absence is expected.
#pragma once

#include "platform/core/Live.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace platform {

class AbsentObject : public std::runtime_error {
  public:
    explicit AbsentObject(const std::string& what) : std::runtime_error(what) {}
};

std::string demangledName(const char* mangled);

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), handle_(p ? static_cast<const Tracked*>(p)->liveHandle() : LiveHandle{}) {}
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.raw()), handle_(o.handle()) {}

    bool alive() const { return ptr_ != nullptr && LiveTable::alive(handle_); }
    explicit operator bool() const { return alive(); }
    // The target, or nullptr when absent.
    T* get() const { return alive() ? ptr_ : nullptr; }
    T* operator->() const { return &require(); }
    T& operator*() const { return require(); }
    T& require() const {
        if (!alive()) throw AbsentObject("absent " + demangledName(typeid(T).name()));
        return *ptr_;
    }
    // Identity, valid or not: for remapping and comparisons only, never for dereferencing.
    T* raw() const { return ptr_; }
    LiveHandle handle() const { return handle_; }
    void reset() { *this = Ref(); }

    // Absent references are all equal to each other and to nullptr.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.alive(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  private:
    T* ptr_ = nullptr;
    LiveHandle handle_;
};

}  // namespace platform
