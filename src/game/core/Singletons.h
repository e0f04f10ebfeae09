// The two ways a component class is made one-instance.
//  - SingletonBehavior<T>: the first copy created adopts itself as `instance()`; later copies stay
//    unadopted (and alive) until the adopted one is destroyed.
//  - The static-instance pattern: each class keeps its own `instance` and `Instance()`, and a
//    later copy destroys its own scene object while the first is alive (adoptStaticInstance).
// Both accessors are Refs, which read as absent once the adopted object is destroyed. Each game
// (platform::Context) adopts its own instances: an accessor reads the running game's, and a copy
// adopts itself in the game its scene belongs to.
#pragma once

#include "platform/core/Scene.h"

namespace game {

template <class T>
class SingletonBehavior : public platform::Component {
  public:
    static platform::Ref<T> instance(const platform::Context& game) { return _instance.in(game); }

  protected:
    // Creation hook; an override runs this first.
    void onCreate() override {
        auto& adopted = _instance.in(scene());
        if (!adopted) adopted = platform::Ref<T>(static_cast<T*>(this));
    }

  private:
    static inline platform::PerGame<platform::Ref<T>> _instance;
};

// The creation step of the static-instance pattern. Returns false when this copy lost (its
// scene object has been destroyed and the caller should stop).
template <class T>
bool adoptStaticInstance(const platform::PerGame<platform::Ref<T>>& slot, T& self) {
    platform::Ref<T>& instance = slot.in(self.scene());
    if (instance && instance.get() != &self) {
        self.scene().destroy(self.object());
        return false;
    }
    instance = platform::Ref<T>(&self);
    return true;
}

}  // namespace game
