// The animator's cost per frame for N animated objects, side by side with
//   HandWritten  N components whose own frame step poses the same child the same way in code
//                (three curve evaluations and three transform writes): the floor;
//   Animator     N animators playing a looping clip of three tracks on a child, with one event
//                per loop calling an operation by name;
//   Triggered    the same animators, each hopping on a "Run" trigger every tenth frame and
//                handing back to its idle state, the player's pattern.
// Whole engine frames are timed; heap allocations during the measured frames are reported as
// allocs_per_frame. A gesture benchmark follows: the recognizer reading scripted strokes through
// the input service, against a frame with no recognizer.
#include "game/core/globalUpdateManager.h"
#include "game/player/MiniGestureRecognizer.h"
#include "platform/animation/Animator.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "support/AllocCounter.h"
#include "support/Measure.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace platform;

namespace {

constexpr float kDt = 1.f / 60.f;

const Curve& bob() {
    static const Curve c({{0.f, 0.f, 0.f, 0.f}, {0.25f, 0.5f, 0.f, 0.f}, {0.5f, 0.f, 0.f, 0.f}});
    return c;
}
const Curve& turn() {
    static const Curve c = Curve::linear(0.f, 0.f, 0.5f, 360.f);
    return c;
}
const Curve& squash() {
    static const Curve c({{0.f, 1.f, 0.f, 0.f}, {0.25f, 0.8f, 0.f, 0.f}, {0.5f, 1.f, 0.f, 0.f}});
    return c;
}

class Counter : public Component {
  public:
    static void bind(KindBuilder<Counter>& k) {
        k.name("BenchStepCounter");
        k.op<&Counter::Step>("Step");
    }
    void Step() { ++steps; }
    int steps = 0;
};

// The floor: the same pose computed by hand in a frame step.
class HandPose : public Component {
  public:
    HandPose() { useFrameStep(); }
    static void bind(KindBuilder<HandPose>& k) { k.name("BenchHandPose"); }
    void onFrame() override {
        time += scene().deltaTime();
        if (time >= 0.5) time -= 0.5;
        const float t = static_cast<float>(time);
        Transform& tf = target->transform();
        Vec3 p = tf.localPosition();
        p.y = bob().evaluate(t);
        tf.setLocalPosition(p);
        Vec3 r = tf.localEulerAngles();
        r.y = turn().evaluate(t);
        tf.setLocalEulerAngles(r);
        Vec3 s = tf.localScale();
        s.y = squash().evaluate(t);
        tf.setLocalScale(s);
    }
    Object* target = nullptr;
    double time = 0.0;
};

void animate(Animator& a) {
    AnimationClip walk;
    walk.name = "Walk";
    walk.length = 0.5f;
    walk.loop = true;
    walk.tracks = {{"Body", AnimatedProperty::PositionY, bob()},
                   {"Body", AnimatedProperty::RotationY, turn()},
                   {"Body", AnimatedProperty::ScaleY, squash()}};
    walk.events = {{0.25f, "Step", {}}};
    AnimationClip hop;
    hop.name = "Hop";
    hop.length = 0.1f;
    hop.tracks = {{"Body", AnimatedProperty::PositionY, bob()}};
    a.clips = {walk, hop};
    a.states = {{"Idle", "Walk", 0, 1.f, ""}, {"Hop", "Hop", 0, 1.f, "Idle"}};
    a.transitions = {{"Idle", "Run", "Hop"}};
}

void reportAllocs(benchmark::State& state, uint64_t allocs) {
    bench_support::reportAllocs(state, allocs);
    state.counters["objects"] = static_cast<double>(state.range(0));
}

enum class Mode { HandWritten, Animator, Triggered };

void run(benchmark::State& state, Mode mode) {
    Scene scene;
    std::vector<Animator*> animators;
    for (int64_t i = 0; i < state.range(0); ++i) {
        Object& root = scene.createObject("Animal");
        Object& body = scene.createObject("Body", &root);
        root.addComponent<Counter>();
        if (mode == Mode::HandWritten) {
            root.addComponent<HandPose>().target = &body;
        } else {
            Animator& a = root.addComponent<Animator>();
            animate(a);
            animators.push_back(&a);
        }
    }
    for (int i = 0; i < 30; ++i) scene.frame(kDt);  // starts everything and warms the caches
    uint64_t allocs = 0;
    uint64_t frame = 0;
    for (auto _ : state) {
        if (mode == Mode::Triggered && ++frame % 10 == 0)
            for (Animator* a : animators) a->SetTrigger("Run");
        bench_support::AllocScope scope;
        scene.frame(kDt);
        allocs += scope.count();
    }
    reportAllocs(state, allocs);
}

void BM_HandWritten(benchmark::State& state) {
    run(state, Mode::HandWritten);
}
void BM_Animator(benchmark::State& state) {
    run(state, Mode::Animator);
}
void BM_Triggered(benchmark::State& state) {
    run(state, Mode::Triggered);
}

BENCHMARK(BM_HandWritten)->Arg(100)->Arg(1000);
BENCHMARK(BM_Animator)->Arg(100)->Arg(1000);
BENCHMARK(BM_Triggered)->Arg(100)->Arg(1000);

// One recognizer reading a stroke every four frames, through the dispatcher; the baseline is the
// same scene and script without the recognizer.
void gestures(benchmark::State& state, bool withRecognizer) {
    Scene scene;
    auto& dispatcher = scene.createObject("Systems").addComponent<game::globalUpdateManager>();
    (void)dispatcher;
    int taps = 0;
    if (withRecognizer) {
        auto& r = scene.createObject("Player").addComponent<game::MiniGestureRecognizer>();
        r.Tap.addListener([&taps] { ++taps; });
        r.Swipe.addListener([&taps](game::MiniGestureRecognizer::SwipeDirection) { ++taps; });
        r.ToStart();
    }
    ScriptedInput& script = scene.service<Input>().scripted();
    scene.frame(kDt);
    uint64_t allocs = 0;
    uint64_t strokes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (script.pendingFrames() == 0) {
            script.stroke({500, 500}, (++strokes % 2) ? Vec2(500, 800) : Vec2(505, 500), 3);
        }
        state.ResumeTiming();
        bench_support::AllocScope scope;
        scene.frame(kDt);
        allocs += scope.count();
    }
    benchmark::DoNotOptimize(taps);
    bench_support::reportAllocs(state, allocs);
}

void BM_FrameWithoutRecognizer(benchmark::State& state) {
    gestures(state, false);
}
void BM_FrameWithRecognizer(benchmark::State& state) {
    gestures(state, true);
}
BENCHMARK(BM_FrameWithoutRecognizer);
BENCHMARK(BM_FrameWithRecognizer);

}  // namespace
BENCHMARK_MAIN();
