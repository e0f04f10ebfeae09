// Scene: owns every object, builds scenes and template copies, keeps the named-call schedule and
// runs the frame. One call of frame(dt) advances the world by one frame, in this order:
//
//   1. input                 (services of stage Input: touches and keys of this frame)
//   2. host messages         (stage HostMessages: messages posted since the last frame)
//   3. physics contacts      (stage PhysicsContacts: trigger entries)
//   4. first-active steps    (components not yet started whose object is active in the hierarchy;
//                             repeated while those steps create more)
//   5. per-frame steps       (onFrame of started components that use a frame step, in start order)
//   6. named calls, routines (everything due by the frame's game time, in due order)
//   7. destruction           (memory of what was destroyed is released)
//
// Destroying takes effect at once: the object or component (and every descendant) is marked
// destroyed, every Ref to it reads as absent, it leaves its parent's children and the tag
// lookups, its named calls are cancelled and its onDestroy hooks run. Only the memory is kept
// until step 7 of the current (or next) frame, so code that is still running on it stays valid.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Scene;

enum class FrameStage { Input, HostMessages, PhysicsContacts };
constexpr size_t kFrameStageCount = 3;
constexpr unsigned stageBit(FrameStage s) {
    return 1u << static_cast<unsigned>(s);
}
constexpr unsigned kAllStages = (1u << kFrameStageCount) - 1;

// A per-scene engine service (physics world, input state, host bridge, audio...). Scene::service
// creates it on first use; it may take part in the frame stages before the components run.
class SceneService {
  public:
    virtual ~SceneService() = default;
    virtual void runStage(FrameStage) {}
    // The stages (stageBit) whose runStage this service wants, asked once when it is made: the
    // frame calls it for those only. Every stage unless a service says otherwise.
    virtual unsigned stages() const { return kAllStages; }
};

// A scene is its game's context (Context.h): the liveness table, the log sink, the random source
// and every per-game value belong to it and go with it.
class Scene : public Context {
  public:
    Scene();
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // --- objects ---------------------------------------------------------------------------
    Object& createObject(std::string name, Object* parent = nullptr);
    // An inert object tree to copy from: never active, never started, never listed by tag.
    // Children created under a template are templates too. Templates survive scene loads.
    Object& createTemplate(std::string name, Object* parent = nullptr);
    // Deep copy of an object tree with its components and their field values; references inside
    // the tree are retargeted to the copy. The creation steps of the whole copy run before this
    // returns. The copy is not a template, whatever the original was.
    Object& instantiate(const Object& original, Vec3 position, const Quat& rotation);  // at the root
    Object& instantiate(const Object& original, Object* parent);  // keeps its local transform

    void destroy(Object& object);
    void destroy(Object& object, float delaySeconds);
    void destroy(Component& component);
    // Keeps a root object (and its tree) alive across loadScene.
    void keepAcrossLoads(Object& object);

    // Live, non-template objects of that tag, active or not, in scene order (depth-first).
    std::vector<Object*> findWithTag(std::string_view tag) const;
    size_t countWithTag(std::string_view tag) const;
    // The number of a tag name, numbering it if it is new; tagName is its inverse.
    TagId tagId(std::string_view name);
    // The number of a tag name, or kNoTag when no object has ever had it.
    static constexpr TagId kNoTag = 0xffff;
    TagId findTag(std::string_view name) const;
    const std::string& tagName(TagId id) const { return *tagNames_[id]; }
    // The index from a tag to the live, non-template objects that carry it, in no particular
    // order: what a search that does not care for order (counting, looking at every runner)
    // reads instead of walking the scene. Valid until objects are created, destroyed or retagged.
    const std::vector<Object*>& tagged(TagId id) const;
    // Names from the root joined by '/'; the first match at each level.
    Object* find(std::string_view path) const;
    // The first live object of that name, in scene order.
    Object* findByName(std::string_view name) const;
    // The first active object tagged "MainCamera".
    Object* mainCamera() const;
    const std::vector<Object*>& roots() const { return roots_; }
    // Visits every live, non-template object depth-first in child order.
    void forEachObject(const std::function<void(Object&)>& fn) const;
    size_t objectCount() const { return objects_.size(); }

    // An entry of the moved-objects journal: the object, its stable id (the slot and generation
    // of its liveness handle, which no other object shares while this one's memory is held, so a
    // consumer may key records of its own by it), its marks (Object::moveMarks), whether it was a
    // root when first marked (it is one still unless kMovedParent is marked) and its local
    // position as of its last mark (every change of it marks). The last two let a consumer that
    // follows roots as they move go through the journal without reading the objects back, which
    // in a large world costs a cache miss each.
    struct Moved {
        Object* object;
        uint32_t slot;
        uint32_t generation;
        uint8_t marks;
        bool root;
        Vec3 position;
    };
    // The moved-objects journal: objects marked moved since it was last cleared, each once, in
    // the order they were first marked. Destroyed objects may still be listed until their memory
    // is released, when they leave it. Meant for one consumer, which reads it and then clears it.
    const std::vector<Moved>& movedObjects() const { return moved_; }
    // Empties the journal, and with it the marks of the objects in it.
    void clearMoved();

    // Destroys every root object not kept across loads (templates stay), then builds the new
    // scene with `build`. All creation steps of the new scene run after `build` returns and
    // before any first-active step.
    void loadScene(const std::function<void(Scene&)>& build);

    // While a Batch lives, creation steps of new components wait; they run, in creation order,
    // when the outermost Batch ends. Loading and copying use it.
    class Batch {
      public:
        explicit Batch(Scene& s);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        Scene& scene_;
    };

    // --- frame -----------------------------------------------------------------------------
    void frame(float dt);
    float deltaTime() const { return deltaTime_; }  // frame time of the current (last) frame
    double time() const { return time_; }           // game time at the end of the current frame
    // The world's pause. While it holds, a frame still reads input (buttons click), delivers host
    // messages and runs first-active steps, but runs the per-frame steps only of components that
    // step while paused (useFrameStepWhilePaused), and the world's time stands still: no named
    // call, routine or delayed destruction comes due, and each goes on, after the pause, with
    // the time it had left. time() keeps counting frame time (the wall clock follows it).
    void setWorldPaused(bool paused) { worldPaused_ = paused; }
    bool worldPaused() const { return worldPaused_; }
    // Game time that has passed outside pauses: the time named calls are due by.
    double worldTime() const { return worldTime_; }
    uint64_t frameCount() const { return frameCount_; }
    // This game's number in the process, never given to another (from 1): what a cache outside
    // the scene (a renderer's) tells games apart by, since a new scene may be made where an old
    // one was, with the same cells and generations.
    uint64_t serial() const { return serial_; }
    // Releases the memory of destroyed objects now (the frame does it in its last step).
    void collectDestroyed();

    // --- named calls and timers ------------------------------------------------------------
    // Runs fn after `seconds` of world time, unless the component (if any) is gone by then.
    void schedule(Component* owner, const OperationInfo* op, std::function<void()> fn, float delay,
                  float period);
    void cancelCalls(Component& owner, std::string_view operation = {});
    bool hasCalls(const Component& owner, std::string_view operation = {}) const;
    size_t pendingCallCount() const;

    // --- services --------------------------------------------------------------------------
    template <class S>
    S& service() {
        if (S* s = findService<S>()) return *s;
        auto owned = std::make_unique<S>(*this);
        S& ref = *owned;
        const size_t index = serviceIndex<S>();
        services_.push_back({index, std::move(owned)});
        const unsigned stages = ref.stages();
        for (size_t st = 0; st < kFrameStageCount; ++st)
            if (stages & stageBit(static_cast<FrameStage>(st))) stageServices_[st].push_back(&ref);
        if (index >= serviceSlots_.size()) serviceSlots_.resize(index + 1, nullptr);
        serviceSlots_[index] = &ref;
        return ref;
    }
    // By a number each service type draws once: a look-up is an index, not a walk comparing
    // type names (which a failed type_info comparison does, character by character).
    template <class S>
    S* findService() const {
        const size_t index = serviceIndex<S>();
        return index < serviceSlots_.size() ? static_cast<S*>(serviceSlots_[index]) : nullptr;
    }

    // --- failure boundary ------------------------------------------------------------------
    // Runs fn; an exception stops it and is logged with the place (`what` of `component`).
    template <class F>
    bool guard(const Component* component, const char* what, F&& fn) noexcept {
        return guarded(component, what, fn);
    }
    void reportFailure(const Component* component, const char* what, const char* problem) noexcept;

  private:
    // The body of guard, for loops that pass their steps by reference.
    template <class F>
    bool guarded(const Component* component, const char* what, F& fn) noexcept {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            reportFailure(component, what, e.what());
        } catch (...) {
            reportFailure(component, what, "unknown failure");
        }
        return false;
    }

    friend class Object;
    friend class Component;

    Object& adopt(std::unique_ptr<Object> o, Object* parent);
    void listTag(Object& o);
    void unlistTag(Object& o);
    void attach(Object& o, Object* parent);
    void detach(Object& o);
    // Takes destroyed objects out of the moved-objects journal before their memory goes.
    void forgetDestroyedMoves();
    // The object's entry in the moved-objects journal, or nullptr when it has none.
    Moved* journalEntry(const Object& o) {
        return o.journalSlot_ < moved_.size() && moved_[o.journalSlot_].object == &o ? &moved_[o.journalSlot_]
                                                                                     : nullptr;
    }
    void componentAdded(Component& c);
    void runCreation(Component& c);
    void endBatch();
    void markDestroyed(Object& o, std::vector<Object*>& out);
    void destroyComponentNow(Component& c);
    void runFirstActiveSteps();
    void runFrameSteps();
    void runDueCalls();
    Object& cloneTree(const Object& src, Object* parent, Remap& remap,
                      std::vector<std::pair<const Component*, Component*>>& pairs);
    void finishCopy(const std::vector<std::pair<const Component*, Component*>>& pairs, const Remap& remap);
    void freeCall(uint32_t index);

    struct ServiceEntry {
        size_t index;  // in serviceSlots_
        std::unique_ptr<SceneService> service;
    };
    static size_t nextServiceIndex();
    template <class S>
    static size_t serviceIndex() {
        static const size_t index = nextServiceIndex();
        return index;
    }
    struct CallRecord {
        Component* owner = nullptr;
        LiveHandle ownerHandle;
        const OperationInfo* op = nullptr;
        std::function<void()> fn;
        double period = 0;
        uint32_t generation = 0;
        bool active = false;
    };
    struct DueEntry {
        double due;
        uint64_t seq;
        uint32_t record;
        uint32_t generation;
    };

    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Object*> roots_;
    std::vector<Moved> moved_;  // the moved-objects journal
    std::vector<std::unique_ptr<Object>> deadObjects_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    std::vector<Component*> pendingCreate_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> spareStart_;  // kept buffer for pendingStart_ between rounds
    std::vector<Ref<Component>> frameList_;
    bool startDirty_ = false;
    int batchDepth_ = 0;

    std::vector<CallRecord> calls_;
    std::vector<uint32_t> freeCalls_;
    std::vector<DueEntry> heap_;
    std::vector<DueEntry> deferred_;
    uint64_t seq_ = 0;
    size_t activeCalls_ = 0;

    std::vector<ServiceEntry> services_;       // in creation order: the order of the stages
    std::vector<SceneService*> serviceSlots_;  // by service index; null where none was made
    std::vector<SceneService*> stageServices_[kFrameStageCount];  // per stage, in creation order
    std::vector<std::unique_ptr<std::string>> tagNames_;          // by TagId; the strings never move
    std::vector<std::vector<Object*>> tagged_;                    // by TagId
    float deltaTime_ = 0.f;
    double time_ = 0.0;
    double worldTime_ = 0.0;
    uint64_t frameCount_ = 0;
    const uint64_t serial_;
    bool worldPaused_ = false;
    bool tearingDown_ = false;
};

}  // namespace platform
