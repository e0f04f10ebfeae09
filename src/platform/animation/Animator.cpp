/*
 * Plays keyframed clips on an object and its descendants in layers, each running one state at a
 * time. Scene data is parsed into clips, states and transitions; compile() then resolves names to
 * indices and enters the first listed state of each layer. In onFrame a layer takes a waiting
 * transition, advances its clock, fires the events that fell due and applies the pose for the new
 * time. An event can call back into the animator, so advance and fireEvents check destroyed() and
 * the layer's entry count before they go on. Resolved targets and event receivers are kept for
 * later frames.
 */
#include "platform/animation/Animator.h"

#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/ui/CanvasGroup.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace platform {

namespace {

// Ties each property to its spelling in scene data. The table is read both ways: the clip loader
// goes from name to property, animatedPropertyName from property to name.
struct PropertyName {
    AnimatedProperty property;
    const char* name;
};
constexpr PropertyName kPropertyNames[] = {
    {AnimatedProperty::PositionX, "position.x"}, {AnimatedProperty::PositionY, "position.y"},
    {AnimatedProperty::PositionZ, "position.z"}, {AnimatedProperty::RotationX, "rotation.x"},
    {AnimatedProperty::RotationY, "rotation.y"}, {AnimatedProperty::RotationZ, "rotation.z"},
    {AnimatedProperty::ScaleX, "scale.x"},       {AnimatedProperty::ScaleY, "scale.y"},
    {AnimatedProperty::ScaleZ, "scale.z"},       {AnimatedProperty::Alpha, "alpha"},
};

// More loops than this in one step (a tiny looping clip under a huge frame) drop their events.
constexpr double kMaxLoopsPerStep = 1000.0;

// Reports a problem with one member of the value being loaded; false, for returning.
bool errorAt(LoadContext& ctx, const std::string& key, const std::string& problem) {
    // The key is on the context's path only while the problem is reported, so push and pop have to
    // stay paired.
    ctx.push(key);
    ctx.error(problem);
    ctx.pop();
    return false;
}

// Lets currentState return a reference when there is no state to name; the static string outlives
// the call, where a local one would dangle.
const std::string& emptyString() {
    static const std::string s;
    return s;
}

// Rejects keys that the struct does not have, so a misspelt key is an error and not a default.
bool onlyKeys(const nlohmann::json& j, std::initializer_list<const char*> allowed, LoadContext& ctx) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) {
            std::string list;
            for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
            return errorAt(ctx, it.key(), "unknown key '" + it.key() + "' (expected " + list + ")");
        }
    }
    return true;
}

// Reads one key through FieldTraits. An absent optional key counts as success and leaves out at
// the default it already holds, so a state without "speed" keeps the one AnimatorState starts
// with. An absent required key is reported against the enclosing object, since the key has not
// been pushed yet.
template <class T>
bool member(const nlohmann::json& j, const char* key, T& out, bool required, LoadContext& ctx) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) ctx.error(std::string("missing '") + key + "'");
        return !required;
    }
    ctx.push(key);
    bool ok = FieldTraits<T>::fromJson(out, *it, ctx);
    ctx.pop();
    return ok;
}

// Needed beside member, which accepts a required key that is present but holds an empty string.
bool nonEmpty(const std::string& s, const char* key, LoadContext& ctx) {
    if (!s.empty()) return true;
    return errorAt(ctx, key, std::string("'") + key + "' must not be empty");
}

// The JSON type decides the kind of value: 3 becomes an Int and 3.5 a Float. An integer that does
// not survive narrowing to 32 bits, such as 3000000000, falls through to Float. Null, arrays and
// objects are errors. receiverFor may later convert between Int and Float to suit an operation.
bool eventArgFromJson(const nlohmann::json& a, Value& out, LoadContext& ctx) {
    if (a.is_boolean())
        out = Value(a.get<bool>());
    else if (a.is_number_integer() && a.get<int64_t>() == static_cast<int32_t>(a.get<int64_t>()))
        out = Value(a.get<int32_t>());
    else if (a.is_number())
        out = Value(a.get<float>());
    else if (a.is_string())
        out = Value(a.get<std::string>());
    else
        return ctx.error("expected a bool, number or string argument, found " + jsonTypeName(a)), false;
    return true;
}

}  // namespace

const char* animatedPropertyName(AnimatedProperty p) {
    for (const auto& n : kPropertyNames)
        if (n.property == p) return n.name;
    return "?";
}

// --- scene data --------------------------------------------------------------------------------

bool FieldTraits<AnimationClip>::fromJson(AnimationClip& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object()) return ctx.error("expected a clip object, found " + jsonTypeName(j)), false;
    if (!onlyKeys(j, {"name", "length", "loop", "tracks", "events"}, ctx)) return false;
    // Filled as a local and moved into dst at the very end, so a failed load leaves dst as it was.
    AnimationClip clip;
    // Remembered because a given length limits the event times, while a missing one is worked out
    // from the tracks and events.
    bool hasLength = j.contains("length");
    if (!member(j, "name", clip.name, true, ctx) || !nonEmpty(clip.name, "name", ctx)) return false;
    if (!member(j, "length", clip.length, false, ctx) || !member(j, "loop", clip.loop, false, ctx))
        return false;
    // NaN compares false with 0, so it takes isfinite to reject it along with the infinities.
    if (clip.length < 0.f || !std::isfinite(clip.length))
        return errorAt(ctx, "length", "length must be a finite number of seconds, at least 0");
    float lastTime = 0.f;

    if (auto it = j.find("tracks"); it != j.end()) {
        ctx.push("tracks");
        if (!it->is_array()) {
            ctx.error("expected an array of tracks, found " + jsonTypeName(*it));
            ctx.pop();
            return false;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& t = (*it)[i];
            ctx.push(std::to_string(i));
            AnimationTrack track;
            std::string property;
            // Failures are collected in ok instead of returned at once, so that the pops for the
            // index and for "tracks" both run before the function leaves. Each && stops at the
            // first problem, which keeps it to one message per track.
            bool ok = t.is_object();
            if (!ok) ctx.error("expected a track object, found " + jsonTypeName(t));
            ok = ok && onlyKeys(t, {"path", "property", "curve"}, ctx) &&
                 member(t, "path", track.path, false, ctx) && member(t, "property", property, true, ctx) &&
                 member(t, "curve", track.curve, true, ctx);
            if (ok) {
                bool known = false;
                for (const auto& n : kPropertyNames)
                    if (property == n.name) {
                        track.property = n.property;
                        known = true;
                    }
                if (!known)
                    ok = errorAt(ctx, "property",
                                 "unknown property '" + property +
                                     "' (expected position.x|y|z, rotation.x|y|z, scale.x|y|z or alpha)");
            }
            ctx.pop();
            if (!ok) {
                ctx.pop();
                return false;
            }
            // A curve may run past a given length without an error; poseTime keeps the evaluated
            // time within the clip, so the remainder is not shown.
            lastTime = std::max(lastTime, track.curve.duration());
            clip.tracks.push_back(std::move(track));
        }
        ctx.pop();
    }

    if (auto it = j.find("events"); it != j.end()) {
        ctx.push("events");
        if (!it->is_array()) {
            ctx.error("expected an array of events, found " + jsonTypeName(*it));
            ctx.pop();
            return false;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& e = (*it)[i];
            ctx.push(std::to_string(i));
            AnimationEvent ev;
            bool ok = e.is_object();
            if (!ok) ctx.error("expected an event object, found " + jsonTypeName(e));
            ok = ok && onlyKeys(e, {"time", "op", "arg"}, ctx) && member(e, "time", ev.time, true, ctx) &&
                 member(e, "op", ev.op, true, ctx) && nonEmpty(ev.op, "op", ctx);
            // Rejects NaN as well, which would break the ordering that the sort below depends on.
            if (ok && (ev.time < 0.f || !std::isfinite(ev.time)))
                ok = errorAt(ctx, "time", "time must be a finite number of seconds, at least 0");
            if (ok && hasLength && ev.time > clip.length)
                ok = errorAt(ctx, "time",
                             fmt::format("time {} is past the clip's length {}", ev.time, clip.length));
            if (ok && e.contains("arg")) {
                ctx.push("arg");
                ok = eventArgFromJson(e["arg"], ev.arg, ctx);
                ctx.pop();
            }
            ctx.pop();
            if (!ok) {
                ctx.pop();
                return false;
            }
            lastTime = std::max(lastTime, ev.time);
            clip.events.push_back(std::move(ev));
        }
        ctx.pop();
    }
    // fireEvents walks this list in order, so within one pass of the clip earlier events fire
    // first. The sort is stable: events at the same time keep their order from the scene data.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    // With curves lasting 1.0 s and 0.5 s and an event at 1.2 s, the clip is 1.2 s long. A clip
    // with neither tracks nor events gets length 0.
    if (!hasLength) clip.length = lastTime;
    dst = std::move(clip);
    return true;
}

// Checks a state by itself only. Whether the clip and the next state exist depends on the
// animator's other lists, so compile() looks into that.
bool FieldTraits<AnimatorState>::fromJson(AnimatorState& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object()) return ctx.error("expected a state object, found " + jsonTypeName(j)), false;
    if (!onlyKeys(j, {"name", "clip", "layer", "speed", "next"}, ctx)) return false;
    AnimatorState s;
    if (!member(j, "name", s.name, true, ctx) || !nonEmpty(s.name, "name", ctx) ||
        !member(j, "clip", s.clip, false, ctx) || !member(j, "layer", s.layer, false, ctx) ||
        !member(j, "speed", s.speed, false, ctx) || !member(j, "next", s.next, false, ctx))
        return false;
    // For loaded states the bound keeps compile() from building more than 32 layers, and it shuts
    // out negative numbers, which would turn into huge indices when cast to size_t.
    if (s.layer < 0 || s.layer > 31)
        return errorAt(ctx, "layer", "layer must be from 0 to 31, found " + std::to_string(s.layer));
    dst = std::move(s);
    return true;
}

// All three names are required. A "from" of "*" is stored as plain text here; compile() and
// takeTransition give it the meaning of any state.
bool FieldTraits<AnimatorTransition>::fromJson(AnimatorTransition& dst, const nlohmann::json& j,
                                               LoadContext& ctx) {
    if (!j.is_object()) return ctx.error("expected a transition object, found " + jsonTypeName(j)), false;
    if (!onlyKeys(j, {"from", "trigger", "to"}, ctx)) return false;
    AnimatorTransition t;
    if (!member(j, "from", t.from, true, ctx) || !nonEmpty(t.from, "from", ctx) ||
        !member(j, "trigger", t.trigger, true, ctx) || !nonEmpty(t.trigger, "trigger", ctx) ||
        !member(j, "to", t.to, true, ctx) || !nonEmpty(t.to, "to", ctx))
        return false;
    dst = std::move(t);
    return true;
}

// --- the component -----------------------------------------------------------------------------

void Animator::bind(KindBuilder<Animator>& k) {
    k.name("Animator");
    k.field<&Animator::clips>("clips");
    k.field<&Animator::states>("states");
    k.field<&Animator::transitions>("transitions");
    k.field<&Animator::speed>("speed");
    k.op<&Animator::SetTrigger>("SetTrigger");
    k.op<&Animator::ResetTrigger>("ResetTrigger");
    // Scene data passes only a state name, so the operation is bound to this one-argument wrapper
    // and not to Play with its layer and start time.
    k.op<&Animator::playFromStart>("Play");
}

std::string Animator::where() const {
    return "Animator on '" + object().path() + "'";
}

// The first match wins, so a later state with a repeated name cannot be reached by name. Returns
// -1 when there is no match.
int Animator::findState(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// Null stands for no state, a state that names no clip and a clip name that compile() could not
// find. Play and advance treat all of these as a clip of length 0.
const AnimationClip* Animator::clipOf(int state) const {
    if (state < 0 || static_cast<size_t>(state) >= stateClip_.size()) return nullptr;
    int c = stateClip_[static_cast<size_t>(state)];
    return c < 0 ? nullptr : &clips[static_cast<size_t>(c)];
}

void Animator::compile() {
    // A second call does nothing, so clips, states and transitions have to be complete before the
    // first one. The indices stored below also rely on those lists keeping their order.
    if (compiled_) return;
    compiled_ = true;
    stateClip_.assign(states.size(), -1);
    int layerCount = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& s = states[i];
        // findState returns the first match, so a repeat shows up as a different index: with idle,
        // run, idle, entry 2 finds 0.
        if (findState(s.name) != static_cast<int>(i))
            scene().log(where() + ": state '" + s.name + "' is listed twice; the first one is used");
        // Layers are numbered up to the highest one used. States on layers 0 and 2 make three
        // layers, and layer 1 has no state to enter.
        layerCount = std::max(layerCount, s.layer + 1);
        if (s.clip.empty()) continue;
        for (size_t c = 0; c < clips.size() && stateClip_[i] < 0; ++c)
            if (clips[c].name == s.clip) stateClip_[i] = static_cast<int>(c);
        if (stateClip_[i] < 0)
            scene().log(where() + ": state '" + s.name + "' plays clip '" + s.clip +
                        "', which the animator does not have");
        if (!s.next.empty() && findState(s.next) < 0)
            scene().log(where() + ": state '" + s.name + "' is followed by '" + s.next +
                        "', which the animator does not have");
    }
    for (const AnimatorTransition& t : transitions) {
        int to = findState(t.to);
        // -2 marks the "*" wildcard and keeps it apart from -1, a name that was not found.
        // Transitions reported below stay in the list; takeTransition checks the target and its
        // layer again for itself.
        int from = t.from == "*" ? -2 : findState(t.from);
        if (to < 0 || from == -1)
            scene().log(where() + ": transition '" + t.from + "' --" + t.trigger + "--> '" + t.to +
                        "' names a state the " + "animator does not have");
        else if (from >= 0 &&
                 states[static_cast<size_t>(from)].layer != states[static_cast<size_t>(to)].layer)
            scene().log(where() + ": transition '" + t.from + "' --" + t.trigger + "--> '" + t.to +
                        "' crosses layers");
    }
    targets_.assign(clips.size(), {});
    for (size_t c = 0; c < clips.size(); ++c) {
        const auto& tracks = clips[c].tracks;
        auto& targets = targets_[c];
        targets.resize(tracks.size());
        // Groups neighbouring tracks with the same path into runs, and only the first entry of a
        // run gets runEnd and fades. Paths a, a, b give runs from 0 to 2 and from 2 to 3. Tracks
        // on one path that are apart in the list form separate runs, each with its own record of
        // the last pose.
        for (size_t i = 0; i < tracks.size();) {
            size_t end = i;
            bool fades = false;
            while (end < tracks.size() && tracks[end].path == tracks[i].path)
                fades |= tracks[end++].property == AnimatedProperty::Alpha;
            targets[i].runEnd = static_cast<uint32_t>(end);
            targets[i].fades = fades;
            i = end;
        }
    }
    layers_.assign(static_cast<size_t>(layerCount), {});
    // Room for a receiver of every event on every component the object has now.
    size_t events = 0;
    for (const AnimationClip& c : clips) events += c.events.size();
    receivers_.reserve(events * object().components().size());
    // The state listed first on a layer is its starting state; the break keeps later ones from
    // replacing it.
    for (size_t l = 0; l < layers_.size(); ++l)
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].layer == static_cast<int>(l)) {
                enter(l, static_cast<int>(i), 0.0);
                break;
            }
}

// Starts a state, or restarts the current one. The raised entry count lets advance and fireEvents
// notice the change even when the same state is entered again, which comparing state indices would
// miss. fresh makes the next step include events exactly at the start time, and clearing settled
// returns the layer to the full path in onFrame.
void Animator::enter(size_t layer, int state, double time) {
    LayerRun& run = layers_[layer];
    run.state = state;
    run.time = time;
    run.fresh = true;
    run.stepped = false;
    run.settled = false;
    ++run.entries;
}

void Animator::SetTrigger(const std::string& trigger) {
    // A trigger waits at most once, so setting it twice before it is used leads to one transition
    // and not two.
    if (!isTriggerSet(trigger)) triggers_.push_back(trigger);
}

void Animator::ResetTrigger(const std::string& trigger) {
    std::erase(triggers_, trigger);
}

bool Animator::isTriggerSet(const std::string& trigger) const {
    return std::find(triggers_.begin(), triggers_.end(), trigger) != triggers_.end();
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    // Play can arrive before the first frame, when names are not yet resolved and layers_ does not
    // exist.
    compile();
    int s = findState(state);
    if (s < 0) {
        scene().log(where() + ": cannot play state '" + state + "', which the animator does not have");
        return;
    }
    int own = states[static_cast<size_t>(s)].layer;
    // A negative layer accepts whichever layer the state is on; any other number has to match it.
    if (layer >= 0 && layer != own) {
        scene().log(where() + ": cannot play state '" + state + "' on layer " + std::to_string(layer) +
                    "; it is on layer " + std::to_string(own));
        return;
    }
    const AnimationClip* clip = clipOf(s);
    double length = clip ? clip->length : 0.0;
    // The start is a fraction of the clip: 0.5 in a 2 s clip starts at 1.0 s. Events before that
    // point are not fired, while one exactly on it fires in the next step.
    enter(static_cast<size_t>(own), s, static_cast<double>(normalizedTime) * length);
    // Shows the new pose at once instead of waiting for the next onFrame. No events fire here.
    applyPose(static_cast<size_t>(own));
}

void Animator::playFromStart(const std::string& state) {
    Play(state);
}

const std::string& Animator::currentState(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return emptyString();
    int s = layers_[static_cast<size_t>(layer)].state;
    return s < 0 ? emptyString() : states[static_cast<size_t>(s)].name;
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return 0.f;
    const LayerRun& run = layers_[static_cast<size_t>(layer)];
    const AnimationClip* clip = clipOf(run.state);
    // Without a length there is no fraction to compute, so the result is 0 before the first step
    // and 1 after it. Otherwise the value can exceed 1, since run.time is not wrapped or clamped:
    // 5 s in a 2 s clip gives 2.5, which for a looping clip means halfway through the third pass.
    if (!clip || clip->length <= 0.f) return run.stepped ? 1.f : 0.f;
    return static_cast<float>(run.time / clip->length);
}

int Animator::layerCount() const {
    return static_cast<int>(layers_.size());
}

bool Animator::hasState(const std::string& state) const {
    return findState(state) >= 0;
}

void Animator::onCreate() {
    // An animator that comes with its data (loaded or copied from a template) reads it now, while
    // its object is being made, so that its first step or Play in a later frame allocates nothing.
    // One added empty by code is read on first use, once the code has filled it in.
    if (!states.empty()) compile();
}

void Animator::onFirstActive() {
    // Serves an animator that was still empty in onCreate; for one already compiled this does
    // nothing.
    compile();
}

void Animator::onFrame() {
    if (!compiled_) compile();
    // A negative speed counts as 0, here and for the state's own speed below, so clips can be held
    // but not played backwards.
    double dt = static_cast<double>(scene().deltaTime()) * std::max(0.0, static_cast<double>(speed));
    for (size_t l = 0; l < layers_.size() && !destroyed(); ++l) {
        LayerRun& run = layers_[l];
        // Comes before the check for a missing state, so a "*" transition can start a layer that
        // has none.
        if (!triggers_.empty()) takeTransition(l);
        if (run.state < 0) continue;
        const double step =
            dt * std::max(0.0, static_cast<double>(states[static_cast<size_t>(run.state)].speed));
        const int ci = stateClip_[static_cast<size_t>(run.state)];
        if (run.settled || step <= 0.0) {
            // What advance and applyPose would do for a finished or held clip, without their
            // look-ups: the time runs on (if the clip has finished), and the pose is applied again
            // only where it no longer holds.
            if (step > 0.0) run.time += step;
            if (ci >= 0 &&
                !poseHeld(static_cast<size_t>(ci), poseTime(clips[static_cast<size_t>(ci)], run.time)))
                applyPose(l);
            continue;
        }
        // The clock moves before the pose is applied, so the frame shows the time just reached. If
        // advance enters another state, applyPose already shows the start of that one.
        advance(l, step);
        if (!destroyed()) applyPose(l);
    }
}

// One transition per layer and step: the first in list order whose trigger is waiting.
void Animator::takeTransition(size_t l) {
    LayerRun& run = layers_[l];
    for (const AnimatorTransition& t : transitions) {
        if (!isTriggerSet(t.trigger)) continue;
        int to = findState(t.to);
        // A transition into another layer is passed over with its trigger still set, so that layer
        // can take it in its own turn.
        if (to < 0 || states[static_cast<size_t>(to)].layer != static_cast<int>(l)) continue;
        bool fromHere =
            t.from == "*" || (run.state >= 0 && states[static_cast<size_t>(run.state)].name == t.from);
        if (!fromHere) continue;
        // Taking a transition uses the trigger up. If two layers could react to it in the same
        // frame, the one visited first gets it. A trigger that matches nothing yet stays set until
        // a fitting state is reached or ResetTrigger removes it.
        ResetTrigger(t.trigger);
        enter(l, to, 0.0);
        return;
    }
}

void Animator::advance(size_t layer, double dt) {
    if (dt <= 0.0) return;
    LayerRun& run = layers_[layer];
    const int state = run.state;
    const AnimationClip* clip = clipOf(state);
    const double length = clip ? clip->length : 0.0;
    const double t0 = run.time;
    const double t1 = t0 + dt;
    // A step covers the times after t0 up to and including t1. Only the first step of a state
    // includes t0 as well: with steps of 0.5 s, an event at 0 fires in the first step, and one at
    // 0.5 also fires there and not again in the second.
    const bool inclusive = run.fresh;
    const uint32_t entriesBefore = run.entries;
    // The run is brought up to date before events fire. An event may call Play on this layer, and
    // writing these fields afterwards would overwrite what enter() has just set.
    run.time = t1;
    run.fresh = false;
    run.stepped = true;
    if (clip) {
        if (clip->loop && length > 0.0) {
            // Raises the start when a step spans too many loops. A 0.01 s clip stepped from 0 to
            // 20 s covers 2000 loops, and only events from 10 s on are fired.
            fireEvents(layer, *clip, std::max(t0, t1 - kMaxLoopsPerStep * length), t1, inclusive);
        } else {
            // Cut at the clip's end: in a 1 s clip, a step from 0.9 to 1.2 fires events up to 1.0.
            // For a step that begins beyond the end, to is less than from and fireEvents returns
            // at once.
            fireEvents(layer, *clip, t0, std::min(t1, length), inclusive);
        }
    }
    // An event may have destroyed the animator or started another state of this layer.
    if (destroyed() || run.entries != entriesBefore) return;
    // A looping clip with a positive length does not finish. A state without a clip has length 0,
    // so it finishes on its first step and can pass straight on to its next state.
    bool finished = !(clip && clip->loop && length > 0.0) && t1 >= length;
    const std::string& next = states[static_cast<size_t>(state)].next;
    if (finished && !next.empty()) {
        int n = findState(next);
        // The next state starts at 0 and the overshoot is dropped: reaching 1.2 s in a 1 s clip
        // does not start the follower at 0.2. A next state on another layer is ignored.
        if (n >= 0 && states[static_cast<size_t>(n)].layer == static_cast<int>(layer)) enter(layer, n, 0.0);
    }
    // Once past the end of its clip, with no state following, a layer stays where it is: from
    // the next step on, no event of the clip is due (its time only grows) and its pose is fixed.
    run.settled = finished && run.entries == entriesBefore;
}

void Animator::fireEvents(size_t layer, const AnimationClip& clip, double from, double to, bool inclusive) {
    if (clip.events.empty() || to < from) return;
    const uint32_t entries = layers_[layer].entries;
    const double length = clip.length;
    const bool loop = clip.loop && length > 0.0;
    // Every loop the interval touches is visited. In a 2 s looping clip, going from 3.5 to 4.5
    // covers loops 1 and 2; an event at 0.5 falls at 2.5, which is too early, and at 4.5, which is
    // due.
    double firstLoop = loop ? std::floor(from / length) : 0.0;
    double lastLoop = loop ? std::floor(to / length) : 0.0;
    for (double k = firstLoop; k <= lastLoop; k += 1.0)
        for (const AnimationEvent& e : clip.events) {
            double at = k * length + static_cast<double>(e.time);
            bool due = (at > from || (inclusive && at == from)) && at <= to;
            if (!due) continue;
            callEvent(e, clip);
            // The rest of the clip's events are off once the object is gone or the layer plays
            // another state (or this one again, from an event).
            if (destroyed() || layers_[layer].entries != entries) return;
        }
}

// Resolved once per event and kind (operation by name and argument, with any argument
// conversion), so a playing animator repeats neither the look-ups nor the conversion.
const Animator::EventReceiver& Animator::receiverFor(const AnimationEvent& e, const KindInfo& kind) {
    // Entries are matched by the addresses of the event and the kind, so a clip's event list must
    // not be moved or reordered once its events have begun to fire.
    for (const EventReceiver& r : receivers_)
        if (r.event == &e && r.kind == &kind) return r;
    EventReceiver r;
    r.event = &e;
    r.kind = &kind;
    if (e.arg.isNone()) {
        r.op = kind.findOperation(e.op, ValueKind::None);
    } else if ((r.op = kind.findOperation(e.op, e.arg.kind()))) {
        r.arg = e.arg;
    } else {
        // An int for a float operation, or an integral float for an int one.
        for (ValueKind k : {ValueKind::Int, ValueKind::Float}) {
            const OperationInfo* op = kind.findOperation(e.op, k);
            // An empty result leaves the operation unset and lets the next kind be tried. An
            // argument of 2, when no operation takes an Int, can thus become 2.0 for one that
            // takes a Float.
            auto v = op ? convertValue(e.arg, k) : std::nullopt;
            if (v) {
                r.op = op;
                r.arg = *v;
                break;
            }
        }
    }
    // Records that the name exists but does not accept this argument, so that callEvent can log
    // the more exact message.
    r.takesOtherArgument = !r.op && kind.findOperation(e.op) != nullptr;
    // A failed look-up is stored too, which spares later events a new search of components that
    // lack the operation.
    receivers_.push_back(std::move(r));
    return receivers_.back();
}

void Animator::callEvent(const AnimationEvent& e, const AnimationClip& clip) {
    // The receivers are the components present when the event fires (one the event adds waits);
    // a receiver may destroy others, so each is checked before its call. Objects rarely carry
    // more than a handful of components: those fit in a buffer on the stack.
    constexpr size_t kInline = 16;
    const auto& list = object().components();
    std::array<Ref<Component>, kInline> inlineReceivers;
    std::vector<Ref<Component>> moreReceivers;
    const size_t count = list.size();
    if (count > kInline) moreReceivers.resize(count);
    Ref<Component>* receivers = count > kInline ? moreReceivers.data() : inlineReceivers.data();
    for (size_t i = 0; i < count; ++i) receivers[i] = Ref<Component>(list[i].get());
    bool received = false;
    const char* mismatch = nullptr;
    for (size_t i = 0; i < count; ++i) {
        Component* c = receivers[i].get();
        if (!c) continue;
        const EventReceiver& r = receiverFor(e, c->kind());
        if (r.takesOtherArgument) mismatch = c->kind().name().c_str();
        const OperationInfo* chosen = r.op;
        const Value& arg = r.arg;
        if (!chosen) continue;
        // Set before the call, so whatever happens inside it, the event is not also reported as
        // having no receiver. The loop goes on: every component with a fitting operation is
        // called, not just the first.
        received = true;
        scene().guard(c, "animation event", [&] { chosen->invoke(*c, arg); });
    }
    if (received) return;
    std::string at = fmt::format("{}: clip '{}' event at {} s calls '{}'", where(), clip.name, e.time, e.op);
    if (mismatch)
        scene().log(at + ", but operation '" + e.op + "' of '" + mismatch + "' does not take " +
                    (e.arg.isNone() ? std::string("no argument") : "the argument " + e.arg.describe()));
    else
        scene().log(at + ", which no component of the object has");
}

// Finds the object a track animates by walking its path one child name at a time, and keeps the
// result for later frames. "Body/Arm" looks for Body under this object and then for Arm under
// Body. An empty path means the animator's own object, and empty parts between slashes are
// skipped.
Object* Animator::trackTarget(size_t clip, size_t track) {
    TrackTarget& t = targets_[clip][track];
    if (Object* o = t.object.get()) return o;
    const std::string& path = clips[clip].tracks[track].path;
    Object* o = &object();
    size_t start = 0;
    while (o && start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) o = o->findChild(std::string_view(path).substr(start, end - start));
        start = end + 1;
    }
    if (!o) {
        // Logged once per entry, but the search is repeated on later calls, so a child that is
        // added afterwards is still found.
        if (!t.reported)
            scene().log(where() + ": clip '" + clips[clip].name + "' animates '" + path +
                        "', which is not under the object");
        t.reported = true;
        return nullptr;
    }
    t.object = Ref<Object>(o);
    return o;
}

namespace {
// Compares bits instead of using ==, because the question is whether a write would change the
// stored value. A NaN thus matches an identical NaN, while 0 and -0 differ.
bool sameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
bool sameBits(const Quat& a, const Quat& b) {
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}
}  // namespace

// The clip time whose pose a layer at state time `time` shows.
float Animator::poseTime(const AnimationClip& clip, double time) {
    // In a clip of 2 s, time 5 gives 1 when looping and 2 otherwise. A looping clip at exactly 2 s
    // is already back at 0.
    const double length = clip.length;
    return static_cast<float>(clip.loop && length > 0.0 ? std::fmod(time, length)
                                                        : std::clamp(time, 0.0, length));
}

// True when every target of the clip's tracks still holds the pose at time t that this animator
// last applied to it (the test applyPose makes before it evaluates a run of tracks), so applying
// the pose again would evaluate nothing and write nothing.
bool Animator::poseHeld(size_t clip, float t) const {
    const auto& targets = targets_[clip];
    for (size_t first = 0; first < targets.size();) {
        const TrackTarget& w = targets[first];
        const Object* target = w.object.get();
        // Has to stay as strict as the test in applyPose; a looser one would make onFrame skip
        // poses that still need writing. A changed transform version means the transform may no
        // longer hold what was written. Runs that fade are not counted as held, since the
        // transform's version says nothing about a CanvasGroup's alpha.
        if (!target || !w.posed || w.fades || !sameBits(w.posedAt, t) ||
            w.posedVersion != target->transform().version() || !(w.posedTarget == target->liveHandle()))
            return false;
        // Moves on by at least one entry, so the loop ends even if runEnd was left unset.
        first = std::max<size_t>(w.runEnd, first + 1);
    }
    return true;
}

void Animator::applyPose(size_t layer) {
    const LayerRun& run = layers_[layer];
    const AnimationClip* clip = clipOf(run.state);
    if (!clip || clip->tracks.empty()) return;
    const size_t ci = static_cast<size_t>(stateClip_[static_cast<size_t>(run.state)]);
    const float t = poseTime(*clip, run.time);

    // Consecutive tracks on one target are applied together: the target is looked up once and
    // each part of its transform is written once (a rotation costs one quaternion, not three).
    // A part whose value is already there, bit for bit, is not written: settled curves (a
    // finished clip holding its last key, a flat stretch) write nothing and move nothing.
    struct Pending {
        Object* target = nullptr;
        TrackTarget* written = nullptr;
        float at = 0.f;
        Vec3 position{0.f}, euler{0.f}, scale{1.f};
        bool hasPosition = false, hasEuler = false, hasScale = false;
        void flush() {
            if (!target) return;
            Transform& tf = target->transform();
            // The destructor records the pose when flush ends, after the setters have run. Taken
            // earlier, the version would miss flush's own writes, and the next frame would find a
            // mismatch and evaluate the curves again.
            struct Posed {
                TrackTarget& w;
                const Transform& tf;
                float at;
                ~Posed() {
                    w.posed = true;
                    w.posedAt = at;
                    w.posedVersion = tf.version();
                    w.posedTarget = tf.object().liveHandle();
                }
            } posed{*written, tf, at};
            if (hasPosition && !sameBits(position, tf.localPosition())) tf.setLocalPosition(position);
            if (hasEuler) {
                // Matching angles alone do not prove that the rotation is unchanged. The
                // quaternion read back after the last write must still be in place too; otherwise
                // the angles are written again.
                const bool same = written->wroteEuler && sameBits(euler, written->euler) &&
                                  sameBits(euler, tf.localEulerAngles()) &&
                                  sameBits(written->rotation, tf.localRotation());
                if (!same) {
                    tf.setLocalEulerAngles(euler);
                    written->wroteEuler = true;
                    written->euler = euler;
                    written->rotation = tf.localRotation();
                }
            }
            if (hasScale && !sameBits(scale, tf.localScale())) tf.setLocalScale(scale);
            hasPosition = hasEuler = hasScale = false;
        }
    } pending;
    pending.at = t;
    // Runs of tracks on one target (compile() marks where each ends) are applied together.
    const auto& tracks = clip->tracks;
    auto& targets = targets_[ci];
    for (size_t first = 0; first < tracks.size();) {
        TrackTarget& w = targets[first];
        const size_t end = std::max<size_t>(w.runEnd, first + 1);
        Object* target = w.object.get();
        if (!target) target = trackTarget(ci, first);
        if (!target ||
            (w.posed && !w.fades && sameBits(w.posedAt, t) &&
             w.posedVersion == target->transform().version() && w.posedTarget == target->liveHandle())) {
            // Missing, or settled since its pose was last applied.
            first = end;
            continue;
        }
        pending.target = target;
        pending.written = &w;
        const Transform& tf = target->transform();
        // Starts from the target's present values, so a run that animates only position.x writes y
        // and z back unchanged.
        pending.position = tf.localPosition();
        pending.euler = tf.localEulerAngles();
        pending.scale = tf.localScale();
        for (size_t i = first; i < end; ++i) {
            const AnimationTrack& track = tracks[i];
            const float v = track.curve.evaluate(t);
            // Relies on the X, Y and Z enumerators of each group being consecutive: PositionY
            // minus PositionX is 1, the index of y.
            const int p = static_cast<int>(track.property);
            switch (track.property) {
                case AnimatedProperty::PositionX:
                case AnimatedProperty::PositionY:
                case AnimatedProperty::PositionZ:
                    pending.position[p - static_cast<int>(AnimatedProperty::PositionX)] = v;
                    pending.hasPosition = true;
                    break;
                case AnimatedProperty::RotationX:
                case AnimatedProperty::RotationY:
                case AnimatedProperty::RotationZ:
                    pending.euler[p - static_cast<int>(AnimatedProperty::RotationX)] = v;
                    pending.hasEuler = true;
                    break;
                case AnimatedProperty::ScaleX:
                case AnimatedProperty::ScaleY:
                case AnimatedProperty::ScaleZ:
                    pending.scale[p - static_cast<int>(AnimatedProperty::ScaleX)] = v;
                    pending.hasScale = true;
                    break;
                case AnimatedProperty::Alpha:
                    // Alpha goes straight to the CanvasGroup and not through flush, which handles
                    // only the transform. A missing group is logged once per track.
                    if (auto* group = target->getComponent<CanvasGroup>()) {
                        group->alpha = v;
                    } else if (!targets_[ci][i].reported) {
                        targets_[ci][i].reported = true;
                        scene().log(where() + ": clip '" + clip->name + "' fades '" + track.path +
                                    "', which has no CanvasGroup");
                    }
                    break;
            }
        }
        pending.flush();
        pending.target = nullptr;
        first = end;
    }
}

}  // namespace platform
