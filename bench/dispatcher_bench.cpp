// The frame dispatcher's cost per frame for N registered ToUpdate bindings, side by side with
//   Limit        a plain loop over the same N (function pointer, object) pairs: the floor;
//   StdFunction  a vector of N std::function, the usual alternative.
// Each callback does the same tiny work (advance one float by the frame time), so the figures
// compare the calling machinery. The dispatcher runs through its real per-frame step, and the
// heap allocations made during the measured frames are reported as allocs_per_frame.
//
// MoveZ_10000 is the workload of the general-engine peer (bench/peers/godot): 10,000 components
// that each move their object along z every frame through the dispatcher, timed as whole engine
// frames.
#include "game/core/globalUpdateManager.h"
#include "platform/core/Context.h"
#include "support/AllocCounter.h"
#include "support/Measure.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using game::globalUpdateManager;
using game::updateDelegate;

namespace {

constexpr float kDt = 1.f / 60.f;

// Sized and allocated like a component: one heap block each, a cache line or more apart.
struct alignas(64) Mover {
    float z = 0.f;
    const float* frameTime = nullptr;  // its game's dispatcher frame time, looked up once
    void ToUpdate() { z += *frameTime; }
};

// One set of targets per size, shared by every contender, so they all walk the same memory.
const std::vector<std::unique_ptr<Mover>>& makeMovers(size_t n) {
    static std::map<size_t, std::vector<std::unique_ptr<Mover>>> pools;
    auto& out = pools[n];
    if (out.empty())
        for (size_t i = 0; i < n; ++i) out.push_back(std::make_unique<Mover>());
    return out;
}

void reportAllocs(benchmark::State& state, uint64_t allocs) {
    bench_support::reportAllocs(state, allocs);
    state.counters["bindings"] = static_cast<double>(state.range(0));
}

void BM_Dispatcher(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const auto& movers = makeMovers(n);
    platform::Scene scene;
    auto& dispatcher = scene.createObject("Systems").addComponent<globalUpdateManager>();
    for (auto& m : movers) {
        m->frameTime = &globalUpdateManager::deltaTime.in(scene);
        dispatcher.registerUpdateDg(updateDelegate::of<&Mover::ToUpdate>(m.get()));
    }
    scene.frame(kDt);  // publishes the frame time and warms the list
    uint64_t allocs = 0;
    for (auto _ : state) {
        bench_support::AllocScope scope;
        dispatcher.onFrame();
        allocs += scope.count();
    }
    benchmark::DoNotOptimize(movers.data());
    reportAllocs(state, allocs);
}

void BM_Limit(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const auto& movers = makeMovers(n);
    using Fn = void (*)(void*);
    std::vector<std::pair<Fn, void*>> pairs;
    for (auto& m : movers) pairs.push_back({[](void* p) { static_cast<Mover*>(p)->ToUpdate(); }, m.get()});
    platform::Context game;  // whose dispatcher frame time the movers read
    globalUpdateManager::deltaTime.in(game) = kDt;
    for (auto& m : movers) m->frameTime = &globalUpdateManager::deltaTime.in(game);
    uint64_t allocs = 0;
    for (auto _ : state) {
        bench_support::AllocScope scope;
        for (const auto& [fn, obj] : pairs) fn(obj);
        allocs += scope.count();
        benchmark::ClobberMemory();
    }
    reportAllocs(state, allocs);
}

void BM_StdFunction(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const auto& movers = makeMovers(n);
    std::vector<std::function<void()>> fns;
    for (auto& m : movers) fns.emplace_back([p = m.get()] { p->ToUpdate(); });
    platform::Context game;  // whose dispatcher frame time the movers read
    globalUpdateManager::deltaTime.in(game) = kDt;
    for (auto& m : movers) m->frameTime = &globalUpdateManager::deltaTime.in(game);
    uint64_t allocs = 0;
    for (auto _ : state) {
        bench_support::AllocScope scope;
        for (const auto& f : fns) f();
        allocs += scope.count();
        benchmark::ClobberMemory();
    }
    reportAllocs(state, allocs);
}

BENCHMARK(BM_Limit)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Dispatcher)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdFunction)->Arg(10)->Arg(1000)->Arg(100000);

// A component that moves its object along z, registered with the dispatcher like the game's own.
class MoveZ : public platform::Component {
  public:
    static void bind(platform::KindBuilder<MoveZ>& k) { k.name("BenchMoveZ"); }
    void onFirstActive() override { globalUpdateManager::registerUpdate<&MoveZ::ToUpdate>(this); }
    void onDestroy() override { globalUpdateManager::unregisterUpdate<&MoveZ::ToUpdate>(this); }
    void ToUpdate() {
        platform::Transform& t = transform();
        platform::Vec3 p = t.localPosition();
        p.z += speed * globalUpdateManager::deltaTime.in(scene());
        t.setLocalPosition(p);
    }
    float speed = 1.f;  // units per second
};

void BM_MoveZ_10000(benchmark::State& state) {
    constexpr int kCount = 10000;
    platform::Scene scene;
    scene.createObject("Systems").addComponent<globalUpdateManager>();
    for (int i = 0; i < kCount; ++i) scene.createObject("Mover").addComponent<MoveZ>();
    // The unmeasured first frame runs the first-active steps: everyone registers.
    bench_support::reportAllocs(state, bench_support::measureFrames(state, scene, kDt));
}
BENCHMARK(BM_MoveZ_10000)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
