// The single per-frame dispatcher. Components register a parameterless `ToUpdate` with it; once
// per frame it publishes the frame time in `deltaTime` and calls every registration in order.
// A dispatch works on the list as it stood when the dispatch began: registrations and removals
// made by a callback take effect from the next frame. A callback that fails ends this frame's
// dispatch (the engine logs it); the next frame dispatches the whole list again.
#pragma once

#include "game/core/Singletons.h"
#include "platform/core/Delegate.h"

#include <type_traits>
#include <vector>

namespace game {

// An ordered list of (component, method) bindings. Two bindings are equal when both the target and
// the method are equal, so a freshly built binding finds the one registered earlier.
class updateDelegate {
  public:
    using Binding = platform::Delegate<void()>;

    updateDelegate() = default;
    explicit updateDelegate(Binding b) { bindings.push_back(b); }
    template <auto Method, class C>
    static updateDelegate of(C* target) {
        return updateDelegate(Binding::bind<Method>(target));
    }

    bool empty() const { return bindings.empty(); }
    size_t size() const { return bindings.size(); }

    std::vector<Binding> bindings;
};

class globalUpdateManager : public SingletonBehavior<globalUpdateManager> {
  public:
    globalUpdateManager() { useFrameStep(); }
    static void bind(platform::KindBuilder<globalUpdateManager>& k);

    // Seconds; the frame time of the frame being dispatched, 0 before the first. Each game has
    // its own; it reads and assigns like a float.
    static inline platform::PerGame<float> deltaTime;
    updateDelegate globalUpdateDg;

    void registerUpdateDg(const updateDelegate& obj);
    void UnregisterUpdateDg(const updateDelegate& obj);
    static void ClearDelegate(const platform::Context& game, updateDelegate& list);
    void updateDeltaTimeData();

    void onFrame() override;

    // The registration pattern: register or unregister `Method` of `target` with the current
    // dispatcher; nothing happens when there is none (for example at scene teardown).
    // Both go by the one binding, without the list of an updateDelegate (which would allocate).
    template <auto Method, class C>
    static void registerUpdate(C* target) {
        if (auto d = instance(target->scene()))
            d->change({updateDelegate::Binding::bind<Method>(target), Change::Add});
    }
    // Called from a component's destruction step, it removes every binding of that component,
    // not only the latest: a component registered twice would otherwise leave an entry that
    // calls it after its memory is gone.
    template <auto Method, class C>
    static void unregisterUpdate(C* target) {
        auto d = instance(target->scene());
        if (!d) return;
        if constexpr (std::is_base_of_v<platform::Component, C>) {
            if (target->destroyed()) return d->forgetTarget(target);
        }
        d->change({updateDelegate::Binding::bind<Method>(target), Change::Remove});
    }
    // Removes every binding whose target is `target`, whatever its method.
    void forgetTarget(const void* target);

  private:
    enum class Change { Add, Remove, Clear, Forget };
    struct PendingChange {
        updateDelegate::Binding binding;
        Change change;
        const void* target = nullptr;  // for Forget
    };
    void apply(const PendingChange& c);
    // Applies a change now, or queues it for the end of a dispatch in progress.
    void change(const PendingChange& c);

    bool dispatching_ = false;
    std::vector<PendingChange> pending_;
};

}  // namespace game
