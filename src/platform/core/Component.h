// Component: the unit of behaviour, attached to one object. The engine calls its hooks:
//   onCreate       creation step: when it is added to a live object or its scene/template copy is
//                  built (all components of one load or copy are created before any first-active)
//   onFirstActive  first-active step: in the frame's first-active phase, once the object is active
//                  in the hierarchy, before the component's first frame step
//   onFrame        own per-frame step, only for components that called useFrameStep()
//   onDestroy      destruction step: at once when the component or its object is destroyed
//   onTriggerEnter a collider entered a trigger volume of this object (or this object entered one)
//   onGui          immediate-mode drawing of the overlay
// Every call into a hook, a named call or an event binding runs inside the engine's failure
// boundary: an AbsentObject (or any exception) stops that call, is logged, and the frame goes on.
#pragma once

#include "platform/core/FieldTraits.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Registry.h"

#include <string_view>
#include <vector>

namespace platform {

class Collider;
class Scene;

class Component : public Tracked {
  public:
    Component() = default;
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    static void bind(KindBuilder<Component>& k) { k.name("Component"); }

    Object& object() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    Scene& scene() const { return owner_->scene(); }
    const KindInfo& kind() const { return *kind_; }
    bool created() const { return created_; }
    bool started() const { return started_; }
    bool destroyed() const { return destroyed_; }

    template <class T>
    T* getComponent() const {
        return owner_->getComponent<T>();
    }

    virtual void onCreate() {}
    virtual void onFirstActive() {}
    virtual void onFrame() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onGui() {}

    // Named calls: this component's own operations by name, run in the frame's named-call phase
    // once `delay` seconds of game time have passed (then every `period` seconds for a repeating
    // call). An unknown name is logged and nothing is scheduled. Destroying the component cancels
    // them; cancelling affects this component only.
    bool invoke(std::string_view operation, float delay);
    bool invokeRepeating(std::string_view operation, float delay, float period);
    void cancelInvoke();
    void cancelInvoke(std::string_view operation);
    bool isInvoking(std::string_view operation) const;
    bool isInvoking() const;
    // How many schedule entries this component keeps (pending ones and some that have run);
    // stays proportional to its pending calls however long it reschedules itself.
    size_t scheduleEntryCount() const { return calls_.size(); }

  protected:
    // Opts into onFrame; call it from the constructor.
    void useFrameStep() { frameStep_ = true; }
    // Opts into onFrame that also runs while the world is paused (Scene::setWorldPaused): for
    // what keeps the wall clock or serves the pause itself, not for anything of the world.
    void useFrameStepWhilePaused() { frameStep_ = pausedStep_ = true; }
    // Makes room for that many named calls and routines pending at once, so that a component that
    // waits in a pool (or is made long before it plays) schedules them without allocating.
    void reserveCalls(size_t n) { calls_.reserve(n); }

  private:
    friend class Object;
    friend class Scene;
    friend class KindInfo;

    Object* owner_ = nullptr;
    const KindInfo* kind_ = nullptr;
    bool created_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool frameStep_ = false;
    bool pausedStep_ = false;
    std::vector<uint32_t> calls_;  // scheduler records, possibly stale
};

}  // namespace platform
