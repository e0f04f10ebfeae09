// Delegate: an instance pointer and a generated thunk, bound to one member function without
// allocating. Two delegates are equal when both the thunk and the instance are equal, so a freshly
// made delegate of the same object and method finds the one registered earlier.
#pragma once

#include <type_traits>

namespace platform {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
  public:
    Delegate() = default;

    template <auto Method, class C>
    static Delegate bind(C* instance) {
        Delegate d;
        d.instance_ = instance;
        d.thunk_ = &memberThunk<Method, C>;
        return d;
    }
    template <R (*Fn)(A...)>
    static Delegate bindFree() {
        Delegate d;
        d.thunk_ = &freeThunk<Fn>;
        return d;
    }

    R operator()(A... args) const { return thunk_(instance_, args...); }
    explicit operator bool() const { return thunk_ != nullptr; }
    void* instance() const { return instance_; }
    bool operator==(const Delegate& o) const { return thunk_ == o.thunk_ && instance_ == o.instance_; }

  private:
    template <auto Method, class C>
    static R memberThunk(void* p, A... args) {
        return (static_cast<C*>(p)->*Method)(args...);
    }
    template <R (*Fn)(A...)>
    static R freeThunk(void*, A... args) {
        return Fn(args...);
    }

    void* instance_ = nullptr;
    R (*thunk_)(void*, A...) = nullptr;
};

}  // namespace platform
