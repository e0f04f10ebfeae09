// Whole-game benchmarks: the simulator running the game scene while the autopilot plays.
//
//   BM_GameFramesWhileBotPlays  median and 90th-percentile frame cost, reported against the
//                               frame dispatcher's bare cost for the same number of bindings
//                               (measured in the same run); heap allocations per frame in frames
//                               that create and destroy no object or component, over the whole
//                               run and past its warm-up (the steady loop, which should make
//                               none); simulated frames per second (with the autopilot's own
//                               work, and of the frames alone)
//   BM_StartupToFirstFrame      building the simulator, loading the scene, and the first frame
//   peak memory                 the process's peak resident size after the runs (a counter)
#include "frontend/Autopilot.h"
#include "frontend/Simulator.h"
#include "game/core/globalUpdateManager.h"
#include "platform/core/Scene.h"
#include "support/AllocCounter.h"
#include "support/LiveSet.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

namespace {

frontend::SimOptions benchOptions() {
    frontend::SimOptions o;
    o.seed = 3;
    o.bot = true;
    o.quiet = true;
    o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
    return o;
}

// Frames of a run before its frame loop is steady: buffers that are kept between frames reach
// their size, and every kind of component has run once.
constexpr uint64_t kWarmUpFrames = 60;

double peakResidentMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

size_t dispatcherBindings(platform::Scene& scene) {
    size_t n = 0;
    scene.forEachObject([&](platform::Object& o) {
        if (auto* d = o.getComponent<game::globalUpdateManager>()) n = std::max(n, d->globalUpdateDg.size());
    });
    return n;
}

// A component with a per-frame step that does nothing, registered with the dispatcher: the
// baseline is what the dispatcher costs for that many bindings and nothing else.
class IdleUpdate : public platform::Component {
  public:
    static void bind(platform::KindBuilder<IdleUpdate>& k) { k.name("BenchIdleUpdate"); }
    void onFirstActive() override { game::globalUpdateManager::registerUpdate<&IdleUpdate::ToUpdate>(this); }
    void onDestroy() override { game::globalUpdateManager::unregisterUpdate<&IdleUpdate::ToUpdate>(this); }
    void ToUpdate() { benchmark::DoNotOptimize(this); }
};

// Median seconds of a bare frame of a scene holding only a dispatcher and `bindings` idle steps.
double bareDispatcherFrame(size_t bindings) {
    platform::Scene scene;
    scene.createObject("Dispatcher").addComponent<game::globalUpdateManager>();
    for (size_t i = 0; i < bindings; ++i) scene.createObject("Idle").addComponent<IdleUpdate>();
    scene.frame(1.f / 60);
    std::vector<double> t;
    for (int i = 0; i < 2000; ++i) {
        auto a = std::chrono::steady_clock::now();
        scene.frame(1.f / 60);
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    }
    std::nth_element(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2), t.end());
    return t[t.size() / 2];
}

void BM_GameFramesWhileBotPlays(benchmark::State& state) {
    std::vector<double> frameSeconds;
    uint64_t quietFrames = 0, quietAllocs = 0;
    // Quiet frames past the warm-up: the frame loop as it runs for the rest of a game.
    uint64_t steadyFrames = 0, steadyAllocs = 0, maxSteadyAllocs = 0, allocatingSteadyFrames = 0;
    size_t bindings = 0;
    double wall = 0;
    uint64_t frames = 0;
    int runs = 0;
    for (auto _ : state) {
        std::ostringstream out;
        frontend::Simulator sim(benchOptions(), out);
        std::string error;
        if (!sim.start(&error)) {
            state.SkipWithError(("the game scene did not load: " + error).c_str());
            return;
        }
        uint64_t allocsBefore = 0;
        // A frame spawns or destroys something exactly when the set of live objects and
        // components differs before and after it.
        std::vector<uint64_t> liveBefore, liveAfter;
        sim.setFrameHooks(
            [&] {
                bench_support::snapshotLive(sim.scene(), liveBefore);
                allocsBefore = bench_support::allocationCount();
            },
            [&](double seconds) {
                uint64_t allocs = bench_support::allocationCount() - allocsBefore;
                frameSeconds.push_back(seconds);
                bench_support::snapshotLive(sim.scene(), liveAfter);
                if (liveAfter == liveBefore) {
                    ++quietFrames;
                    quietAllocs += allocs;
                    if (sim.scene().frameCount() > kWarmUpFrames) {
                        ++steadyFrames;
                        steadyAllocs += allocs;
                        maxSteadyAllocs = std::max(maxSteadyAllocs, allocs);
                        if (allocs > 0) ++allocatingSteadyFrames;
                    }
                }
                if (sim.scene().frameCount() % 60 == 0)
                    bindings = std::max(bindings, dispatcherBindings(sim.scene()));
            });
        frontend::Autopilot bot(sim);
        auto begin = std::chrono::steady_clock::now();
        runs += bot.play(static_cast<int>(state.range(0)));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        frames += sim.scene().frameCount();
    }
    if (frameSeconds.empty()) {
        state.SkipWithError("no frame ran");
        return;
    }
    double inFrames = 0;
    for (double f : frameSeconds) inFrames += f;
    std::sort(frameSeconds.begin(), frameSeconds.end());
    double median = frameSeconds[frameSeconds.size() / 2];
    double p90 = frameSeconds[frameSeconds.size() * 9 / 10];
    double bare = bareDispatcherFrame(bindings);
    state.counters["runs"] = runs;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["median_frame_us"] = median * 1e6;
    state.counters["p90_frame_us"] = p90 * 1e6;
    state.counters["dispatcher_bindings"] = static_cast<double>(bindings);
    state.counters["bare_dispatcher_frame_us"] = bare * 1e6;
    state.counters["median_vs_bare"] = bare > 0 ? median / bare : 0;
    state.counters["allocs_per_quiet_frame"] =
        quietFrames ? static_cast<double>(quietAllocs) / quietFrames : 0;
    state.counters["quiet_frames"] = static_cast<double>(quietFrames);
    // The check: heap allocations of the steady frame loop, all 0 when it allocates nothing.
    state.counters["allocs_per_steady_frame"] =
        steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0;
    state.counters["allocating_steady_frames"] = static_cast<double>(allocatingSteadyFrames);
    state.counters["max_allocs_steady_frame"] = static_cast<double>(maxSteadyAllocs);
    // With the autopilot's looking and the script work, and the frames alone.
    state.counters["sim_frames_per_s"] = wall > 0 ? static_cast<double>(frames) / wall : 0;
    state.counters["frame_only_per_s"] =
        inFrames > 0 ? static_cast<double>(frameSeconds.size()) / inFrames : 0;
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_GameFramesWhileBotPlays)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream out;
        frontend::Simulator sim(benchOptions(), out);
        if (!sim.start()) {
            state.SkipWithError("the game scene did not load");
            return;
        }
        sim.runFrames(1);
        benchmark::DoNotOptimize(sim.scene().frameCount());
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
