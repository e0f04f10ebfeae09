// Events: ordered listener lists that a component raises. A listener is a run-time callable (a
// member delegate, removable by equality, or a function, removable by id) or a binding from scene
// data: target component, operation, and either a fixed argument or the event's own.
//
// Raising works on a snapshot of the list: listeners added or removed by a listener take effect
// from the next raise, and a listener whose target component is gone is skipped. Copying the list
// for a raise costs no allocation (the list is shared, and copied on a change while it is raised).
#pragma once

#include "platform/core/Delegate.h"
#include "platform/core/Live.h"
#include "platform/core/Registry.h"
#include "platform/core/Value.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Component;

// A listener bound by name: `op` of `target`, with `arg` or the event's own argument.
struct EventBinding {
    Ref<Component> target;
    const OperationInfo* op = nullptr;
    Value arg;
    bool passEventArg = false;
};

// Makes a binding, checking that the operation accepts the argument; returns an error text
// (empty on success). With passEventArg, `eventArg` is the kind the event passes.
std::string makeEventBinding(Component& target, const OperationInfo& op, std::optional<Value> fixedArg,
                             bool passEventArg, ValueKind eventArg, EventBinding& out);
void invokeEventBinding(const EventBinding& b, const Value* eventArg);
EventBinding remapEventBinding(const EventBinding& b, const Remap& remap);

template <class... A>
class BasicEvent {
  public:
    static constexpr ValueKind kArgKind = sizeof...(A) == 0 ? ValueKind::None : ValueKind::Float;

    template <auto Method, class C>
    void addListener(C* instance) {
        Listener l;
        l.delegate = Delegate<void(A...)>::template bind<Method>(instance);
        if constexpr (std::is_base_of_v<Tracked, C>) l.guard = instance->liveHandle();
        modify().push_back(std::move(l));
    }
    // Removes every listener equal to the delegate of this instance and method.
    template <auto Method, class C>
    bool removeListener(C* instance) {
        auto d = Delegate<void(A...)>::template bind<Method>(instance);
        return removeIf([&](const Listener& l) { return l.delegate && l.delegate == d; });
    }
    uint64_t addListener(std::function<void(A...)> fn) {
        Listener l;
        l.fn = std::move(fn);
        l.id = ++nextId_;
        modify().push_back(std::move(l));
        return l.id;
    }
    bool removeListener(uint64_t id) {
        return removeIf([&](const Listener& l) { return l.id == id; });
    }
    // Adds a binding by name; returns an error text, empty on success.
    std::string addBinding(Component& target, const OperationInfo& op, std::optional<Value> fixedArg = {},
                           bool passEventArg = false) {
        Listener l;
        std::string err =
            makeEventBinding(target, op, std::move(fixedArg), passEventArg, kArgKind, l.binding);
        if (err.empty()) modify().push_back(std::move(l));
        return err;
    }

    void raise(A... args) const {
        if (!list_) return;
        std::shared_ptr<const std::vector<Listener>> snapshot = list_;
        for (const Listener& l : *snapshot) {
            if (l.delegate) {
                if (l.guard.generation == 0 || LiveTable::alive(l.guard)) l.delegate(args...);
            } else if (l.fn) {
                l.fn(args...);
            } else if (l.binding.op) {
                if constexpr (sizeof...(A) == 0) {
                    invokeEventBinding(l.binding, nullptr);
                } else {
                    Value v(static_cast<float>(args)...);
                    invokeEventBinding(l.binding, &v);
                }
            }
        }
        // Changed while it ran: the old list's listeners go now, its buffer stays for reuse.
        if (snapshot != list_) {
            snapshot.reset();
            if (spare_ && spare_.use_count() == 1) spare_->clear();
        }
    }

    // Makes room for n listeners now (while the object is made, say), so that adding them
    // later allocates nothing.
    void reserve(size_t n) {
        if (!list_ || list_->capacity() < n) modify().reserve(n);
    }

    size_t listenerCount() const { return list_ ? list_->size() : 0; }
    size_t bindingCount() const {
        size_t n = 0;
        if (list_)
            for (const auto& l : *list_) n += l.binding.op != nullptr;
        return n;
    }
    void clear() { list_.reset(); }

    // Template copies keep the bindings (retargeted into the copy); run-time listeners stay behind.
    void copyBindingsFrom(const BasicEvent& src, const Remap& remap) {
        clear();
        if (!src.list_) return;
        for (const auto& l : *src.list_)
            if (l.binding.op) {
                Listener c;
                c.binding = remapEventBinding(l.binding, remap);
                modify().push_back(std::move(c));
            }
    }

  private:
    struct Listener {
        Delegate<void(A...)> delegate;
        LiveHandle guard;
        std::function<void(A...)> fn;
        uint64_t id = 0;
        EventBinding binding;
    };

    // The list to change: the current one itself when nothing else holds it (no raise is walking
    // it), else a copy in the buffer that an earlier change left behind, once no raise walks that
    // one either. So adding and removing listeners allocates nothing once a list has reached its
    // size, which is what keeps objects that listen while they live from allocating when they come.
    std::vector<Listener>& modify() {
        if (list_ && list_.use_count() == 1) return *list_;
        if (spare_ && spare_.use_count() == 1) {
            if (list_)
                *spare_ = *list_;
            else
                spare_->clear();
        } else {
            spare_ = list_ ? std::make_shared<std::vector<Listener>>(*list_)
                           : std::make_shared<std::vector<Listener>>();
        }
        list_.swap(spare_);  // the old list stays with the raise that walks it
        return *list_;
    }
    template <class P>
    bool removeIf(P pred) {
        if (!list_) return false;
        bool any = false;
        for (const auto& l : *list_) any |= pred(l);
        if (!any) return false;
        auto& v = modify();
        std::erase_if(v, pred);
        return true;
    }

    std::shared_ptr<std::vector<Listener>> list_;
    // The list a raise was walking when it was changed; reused by a later change.
    mutable std::shared_ptr<std::vector<Listener>> spare_;
    uint64_t nextId_ = 0;
};

using Event = BasicEvent<>;
using FloatEvent = BasicEvent<float>;
// Passes a 32-bit float too: listeners receive the number as a float.
using IntEvent = BasicEvent<float>;

// How scene data and template copies fill an event field (FieldTraits.h has the other types).
// Scene data lists an event's listeners as
//   [{"target": PATH, "kind": KIND, "op": NAME, "arg": VALUE}]   fixed argument (optional)
//   [{"target": PATH, "kind": KIND, "op": NAME, "eventArg": true}] the event's own argument
bool eventBindingFromJson(const nlohmann::json& j, LoadContext& ctx, ValueKind eventArg, Component*& target,
                          const OperationInfo*& op, std::optional<Value>& arg, bool& passEventArg);

// Reads the listener list into an event through `add` (BasicEvent::addBinding of the event `ev`).
bool eventFromJson(const nlohmann::json& j, LoadContext& ctx, ValueKind eventArg, void* ev,
                   std::string (*add)(void* ev, Component& target, const OperationInfo& op,
                                      const std::optional<Value>& arg, bool passEventArg));

template <class... A>
struct FieldTraits<BasicEvent<A...>> {
    static constexpr const char* name = "event";
    static void copy(const BasicEvent<A...>& src, BasicEvent<A...>& dst, const Remap& r) {
        dst.copyBindingsFrom(src, r);
    }
    static bool fromJson(BasicEvent<A...>& dst, const nlohmann::json& j, LoadContext& ctx) {
        return eventFromJson(j, ctx, BasicEvent<A...>::kArgKind, &dst,
                             [](void* ev, Component& target, const OperationInfo& op,
                                const std::optional<Value>& arg, bool passEventArg) {
                                 return static_cast<BasicEvent<A...>*>(ev)->addBinding(target, op, arg,
                                                                                       passEventArg);
                             });
    }
};

}  // namespace platform
