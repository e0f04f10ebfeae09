// Animator: plays animation clips on its object and the object's children, driven by named
// states and triggers. Everything about it is data, settable from scene data:
//
//   clips        what moves: keyframed curves on a local position, Euler rotation or scale
//                component, or the alpha of a CanvasGroup, of the object or a child by path;
//                and events that call a bindable operation by name on the components of the
//                animator's own object at a moment of the clip
//   states       a named state plays one clip on one layer, at its own speed, and may name
//                the state that follows once a clip that does not loop has finished
//   transitions  state + trigger -> state; a trigger waits until a transition takes it
//
// The animator advances in its own per-frame step by the frame time times `speed`. Within a
// step, per layer: waiting triggers are matched against the transitions of the current state,
// time advances, the events passed are called, a finished state hands over to its `next`, and
// the pose of the current time is applied. The first state listed for a layer plays from the
// start. Scene data:
//
//   "clips": [{"name": "Hop", "length": 0.2, "loop": false,
//              "tracks": [{"path": "Body", "property": "position.y", "curve": [[0, 0], [0.1, 0.4], [0.2,
//              0]]}], "events": [{"time": 0.1, "op": "PassCoinToPlayer"}, {"time": 0.2, "op": "Add", "arg":
//              3}]}],
//   "states": [{"name": "Idle"}, {"name": "Hop", "clip": "Hop", "next": "Idle", "speed": 1, "layer": 0}],
//   "transitions": [{"from": "Idle", "trigger": "Run", "to": "Hop"}, {"from": "*", "trigger": "Die", "to":
//   "Dead"}]
//
// Properties: position.x|y|z, rotation.x|y|z (local Euler degrees), scale.x|y|z, alpha.
// "from": "*" matches any state of the target state's layer. A state without a clip lasts no
// time. A clip's length defaults to its last key or event. The data is read when the animator is
// created with it (loaded or copied), else when it first runs or is first played; it is scene
// data, not meant to change during play.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldTraits.h"
#include "platform/core/Value.h"
#include "platform/math/Curve.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class AnimatedProperty {
    PositionX,
    PositionY,
    PositionZ,
    RotationX,
    RotationY,
    RotationZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    Alpha,
};

const char* animatedPropertyName(AnimatedProperty p);

struct AnimationTrack {
    std::string path;  // child path from the animator's object, names joined by '/'; "" = itself
    AnimatedProperty property = AnimatedProperty::PositionX;
    Curve curve;  // clip seconds -> value
};

struct AnimationEvent {
    float time = 0.f;  // clip seconds
    std::string op;    // bindable operation, called on every component of the object that has it
    Value arg;         // none, or the fixed argument (converted to the operation's kind)
};

struct AnimationClip {
    std::string name;
    float length = 0.f;  // seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time
};

struct AnimatorState {
    std::string name;
    std::string clip;  // a clip of the same animator; empty: nothing moves and the state lasts 0 s
    int layer = 0;
    float speed = 1.f;
    std::string next;  // entered once a clip that does not loop has finished; empty: stay
};

struct AnimatorTransition {
    std::string from;  // a state name, or "*" for any state
    std::string trigger;
    std::string to;
};

template <>
struct FieldTraits<AnimationClip> : FieldTraitsBase<AnimationClip> {
    static constexpr const char* name = "animation clip";
    static bool fromJson(AnimationClip& dst, const nlohmann::json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<AnimatorState> : FieldTraitsBase<AnimatorState> {
    static constexpr const char* name = "animator state";
    static bool fromJson(AnimatorState& dst, const nlohmann::json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<AnimatorTransition> : FieldTraitsBase<AnimatorTransition> {
    static constexpr const char* name = "animator transition";
    static bool fromJson(AnimatorTransition& dst, const nlohmann::json& j, LoadContext& ctx);
};

class Animator : public Component {
  public:
    Animator() { useFrameStep(); }
    static void bind(KindBuilder<Animator>& k);

    std::vector<AnimationClip> clips;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    float speed = 1.f;  // playback speed of every layer; 0 holds the pose, negative is treated as 0

    // Marks the trigger; it waits until a transition from a layer's current state takes it.
    void SetTrigger(const std::string& trigger);
    void ResetTrigger(const std::string& trigger);
    bool isTriggerSet(const std::string& trigger) const;

    // Plays `state` at once from `normalizedTime` (0 its start, 1 its end) and applies that pose.
    // Events from that moment on (one exactly at it included) fire as the following steps pass them.
    // A negative layer means the state's own layer. An unknown state, or a state of another
    // layer, is logged and changes nothing.
    void Play(const std::string& state, int layer = -1, float normalizedTime = 0.f);

    // The state playing on the layer, "" when none. How far it is: 0 at its start, 1 at its end;
    // a looping state keeps counting (2.5 is half-way through its third loop), a finished one
    // stays at 1 or more. A state without length reads 1 once it has run a step.
    const std::string& currentState(int layer = 0) const;
    float normalizedTime(int layer = 0) const;
    int layerCount() const;
    bool hasState(const std::string& state) const;

    void onCreate() override;
    void onFirstActive() override;
    void onFrame() override;

  private:
    struct LayerRun {
        int state = -1;        // index into states
        double time = 0.0;     // state seconds
        bool fresh = true;     // events at the start time are still due
        uint32_t entries = 0;  // counts the states entered, so a step sees an event's Play
        bool stepped = false;
        // The state's clip has finished and the layer stays in it: a step only adds to the time
        // (no event is due any more, no state follows) and the pose is the clip's last.
        bool settled = false;
    };
    struct TrackTarget {
        Ref<Object> object;
        bool reported = false;  // a missing target is logged once
        // The Euler angles this animator last wrote to the target and the rotation they gave
        // (on the first track of a run of tracks on one target), so a pose that has not changed
        // costs no new rotation and marks nothing moved.
        bool wroteEuler = false;
        Vec3 euler{0.f};
        Quat rotation{1.f, 0.f, 0.f, 0.f};
        // On the first track of a run: where the run ends, whether it fades (a fade writes to a
        // component, which keeps no count of changes), and the clip time, target and transform
        // version its pose was last applied at. Applying it again at that time to an unchanged
        // transform would write nothing, so a settled pose costs no evaluation.
        uint32_t runEnd = 0;
        bool fades = false;
        bool posed = false;
        float posedAt = 0.f;
        uint32_t posedVersion = 0;
        LiveHandle posedTarget;
    };

    void playFromStart(const std::string& state);  // the bindable Play: layer of the state, from 0
    struct EventReceiver {
        const AnimationEvent* event = nullptr;
        const KindInfo* kind = nullptr;
        const OperationInfo* op = nullptr;  // nullptr: the kind has no matching operation
        Value arg;                          // the event's argument converted for `op`
        bool takesOtherArgument = false;    // the kind has the operation, for another argument
    };
    const EventReceiver& receiverFor(const AnimationEvent& e, const KindInfo& kind);
    void compile();
    void enter(size_t layer, int state, double time);
    // Kept out of the step's loop (triggers wait rarely), so the loop stays small.
    [[gnu::noinline]] void takeTransition(size_t layer);
    void advance(size_t layer, double dt);
    void fireEvents(size_t layer, const AnimationClip& clip, double from, double to, bool inclusive);
    void callEvent(const AnimationEvent& e, const AnimationClip& clip);
    void applyPose(size_t layer);
    bool poseHeld(size_t clip, float t) const;
    static float poseTime(const AnimationClip& clip, double time);
    Object* trackTarget(size_t clip, size_t track);
    const AnimationClip* clipOf(int state) const;
    int findState(const std::string& name) const;
    std::string where() const;

    bool compiled_ = false;
    std::vector<int> stateClip_;                     // per state: index into clips, -1 for none
    std::vector<std::vector<TrackTarget>> targets_;  // per clip, per track
    std::vector<LayerRun> layers_;
    std::vector<std::string> triggers_;
    std::vector<EventReceiver> receivers_;  // resolved on first use
};

}  // namespace platform
