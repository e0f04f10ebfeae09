// World renderer benchmarks: what drawing the world costs next to running the game.
//
//   BM_WorldFrameWhileBotPlays  per frame of a run the autopilot plays: the simulator's frame
//                               (the baseline, same run), the CPU walk that builds the world's
//                               instances, the renderer's draw call (build and submit, CPU), and
//                               a whole drawn frame at 1280x720 with the GPU work finished
//                               (Mesa's software renderer: its frames per second)
//   BM_DrawCallsByRunners/N     draw calls, boxes, build time and the build's heap allocations per
//                               frame (after the first) with N extra runners in view
//
// The GL parts use an offscreen OpenGL ES 3.0 context (Mesa's surfaceless EGL, no display
// needed); without one they are skipped and say so.
#include "backends/gl/UiRenderer.h"
#include "backends/gl/WorldRenderer.h"
#include "frontend/Autopilot.h"
#include "frontend/Simulator.h"
#include "game/world/CarMovement.h"
#include "game/world/CarViewSpawner.h"
#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"

#include "support/AllocCounter.h"
#include "support/GlOffscreen.h"
#include "support/Timing.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

namespace {

using bench_support::Clock;
using bench_support::median;
using bench_support::secondsSince;

frontend::SimOptions benchOptions() {
    frontend::SimOptions o;
    o.seed = 3;
    o.bot = true;
    o.quiet = true;
    o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
    return o;
}

void BM_WorldFrameWhileBotPlays(benchmark::State& state) {
    bench_support::Offscreen& gl = bench_support::Offscreen::get();
    gl::WorldRenderer renderer;
    std::string glProblem = gl.problem.empty() ? renderer.init() : gl.problem;
    std::vector<double> sim, build, submit, whole;
    int maxDraws = 0;
    for (auto _ : state) {
        std::ostringstream out;
        frontend::Simulator simulator(benchOptions(), out);
        if (!simulator.start()) {
            state.SkipWithError("the game scene did not load");
            return;
        }
        platform::Palette palette;
        gl::WorldFrameBuilder builder(renderer.ready() ? renderer.palette() : palette);
        gl::WorldFrame frame;
        const float aspect = float(gl.width) / float(gl.height);
        uint64_t n = 0;
        simulator.setFrameHooks({}, [&](double s) {
            sim.push_back(s);
            auto a = Clock::now();
            builder.build(simulator.scene(), aspect, frame);
            build.push_back(secondsSince(a));
            benchmark::DoNotOptimize(frame.boxes.data());
            if (!renderer.ready() || ++n % 4 != 0) return;  // every 4th frame drawn, to keep the run short
            a = Clock::now();
            renderer.draw(simulator.scene(), {0, 0, gl.width, gl.height});
            submit.push_back(secondsSince(a));
            glFinish();
            whole.push_back(secondsSince(a));
            maxDraws = std::max(maxDraws, renderer.lastStats().drawCalls);
        });
        frontend::Autopilot bot(simulator);
        bot.play(static_cast<int>(state.range(0)));
    }
    const double simMedian = median(sim), buildMedian = median(build);
    state.counters["sim_frame_us"] = simMedian * 1e6;
    state.counters["build_us"] = buildMedian * 1e6;
    state.counters["build_vs_sim_frame"] = simMedian > 0 ? buildMedian / simMedian : 0;
    if (!renderer.ready()) {
        state.SetLabel("GL parts skipped: " + glProblem);
        return;
    }
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The floor of a drawn frame in the same run: the sky alone, every pixel shaded once (a frame
    // with no world yet, whose sky the screens' renderer draws).
    platform::Scene empty;
    gl::UiRenderer ui;
    ui.init();
    std::vector<double> skyOnly;
    for (int i = 0; i < 30; ++i) {
        auto a = Clock::now();
        gl::drawWorld(renderer, ui, empty, {0, 0, gl.width, gl.height});
        glFinish();
        skyOnly.push_back(secondsSince(a));
    }
    const double submitMedian = median(submit), wholeMedian = median(whole), skyMedian = median(skyOnly);
    state.counters["sky_only_frame_us"] = skyMedian * 1e6;
    state.counters["drawn_vs_sky_only"] = skyMedian > 0 ? wholeMedian / skyMedian : 0;
    state.counters["build_submit_us"] = submitMedian * 1e6;
    state.counters["build_submit_vs_sim_frame"] = simMedian > 0 ? submitMedian / simMedian : 0;
    state.counters["drawn_frame_1280x720_us"] = wholeMedian * 1e6;
    state.counters["drawn_fps_1280x720"] = wholeMedian > 0 ? 1.0 / wholeMedian : 0;
    state.counters["max_draw_calls"] = maxDraws;
}
BENCHMARK(BM_WorldFrameWhileBotPlays)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DrawCallsByRunners(benchmark::State& state) {
    bench_support::Offscreen& gl = bench_support::Offscreen::get();
    gl::WorldRenderer renderer;
    if (!gl.problem.empty() || !renderer.init().empty()) {
        state.SkipWithError(("no GL: " + (gl.problem.empty() ? renderer.error() : gl.problem)).c_str());
        return;
    }
    // One game for every runner count: the catalogue is loaded once per process, with the
    // templates of the first scene.
    static std::ostringstream out;
    static frontend::Simulator simulator(
        [] {
            frontend::SimOptions o = benchOptions();
            o.bot = false;
            return o;
        }(),
        out);
    static bool started = [] {
        if (!simulator.start()) return false;
        simulator.wait(1.0);
        simulator.press("CheckLifeButton");
        simulator.wait(0.5);
        return true;
    }();
    if (!started) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    static std::vector<platform::Ref<platform::Object>> added;
    for (auto& r : added)
        if (r) simulator.scene().destroy(*r);
    added.clear();
    // Templates by name: each scene load registers its own (the catalogue keeps the first's).
    const auto& resources = platform::Resources::of(simulator.scene());
    const platform::Object* core = resources.findTemplate("CarCore");
    const char* kinds[] = {"Pig", "Sheep", "Horse", "Alpaca", "Cow", "Goat"};
    for (int i = 0; i < state.range(0); ++i) {
        platform::Vec3 at(float(i % 14) - 2.f, 0.f, float(i / 14 % 9) - 4.f);
        platform::Object& runner = simulator.scene().instantiate(*core, at, platform::Quat{1, 0, 0, 0});
        runner.getComponent<game::CarViewSpawner>()->SpawnType =
            platform::Ref<platform::Object>(resources.findTemplate(kinds[i % 6]));
        runner.getComponent<game::CarMovement>()->Speed = 0.f;
        runner.setActive(true);
        added.emplace_back(&runner);
    }
    simulator.runFrames(1);
    for (auto _ : state) {
        renderer.draw(simulator.scene(), {0, 0, gl.width, gl.height});
        glFinish();
    }
    gl::WorldFrameBuilder builder(renderer.palette());
    gl::WorldFrame frame;
    std::vector<double> build;
    build.reserve(200);
    uint64_t allocs = 0;
    for (int i = 0; i < 200; ++i) {
        bench_support::AllocScope scope;
        auto a = Clock::now();
        builder.build(simulator.scene(), float(gl.width) / float(gl.height), frame);
        build.push_back(secondsSince(a));
        if (i > 0) allocs += scope.count();  // the first walk makes the builder's room
    }
    state.counters["build_us"] = median(build) * 1e6;
    state.counters["build_allocs_per_frame"] = static_cast<double>(allocs) / 199;
    state.counters["draw_calls"] = renderer.lastStats().drawCalls;
    state.counters["boxes"] = static_cast<double>(renderer.lastStats().boxes);
    state.counters["objects_drawn"] = static_cast<double>(renderer.lastStats().objectsDrawn);
    state.counters["objects_culled"] = static_cast<double>(renderer.lastStats().objectsCulled);
}
BENCHMARK(BM_DrawCallsByRunners)->Arg(0)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
