// The window's costs next to the game's own frame, all in one run.
//
//   BM_ScreensWhileBotPlays  per frame of a run the autopilot plays: the simulator's frame (the
//                            baseline), the UI renderer's draw (the immediate-mode pass, the walk
//                            of the canvases, building and submitting the quads: CPU), and a whole
//                            drawn frame — world and screens — at 1280x720 with the GPU work
//                            finished (Mesa's software renderer: frames per second)
//   BM_WindowStartup         `farmhop play --script` of one frame in a real window (needs a
//                            display; skipped without): start-up to the first drawn frame and the
//                            process's peak memory, against a bare GLFW window opened and swapped
//                            once by this process in the same run
#include "backends/gl/UiRenderer.h"
#include "backends/gl/WorldRenderer.h"
#include "frontend/Autopilot.h"
#include "frontend/Simulator.h"
#include "support/GlOffscreen.h"
#include "support/Timing.h"

#include <benchmark/benchmark.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

using bench_support::Clock;
using bench_support::median;
using bench_support::secondsSince;

// Runs first: a window of its own must not meet the offscreen context of the next one.
// A bare window: GLFW up, an ES 3.0 context, one cleared frame swapped. Seconds, or -1.
double bareWindowSeconds() {
    auto a = Clock::now();
    if (!glfwInit()) return -1;
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* w = glfwCreateWindow(1280, 720, "bench", nullptr, nullptr);
    if (!w) {
        glfwTerminate();
        return -1;
    }
    glfwMakeContextCurrent(w);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(w);
    double s = secondsSince(a);
    glfwDestroyWindow(w);
    glfwTerminate();
    return s;
}

void BM_WindowStartup(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run for this one)");
        return;
    }
    std::vector<double> ours, bare, peakMb;
    for (auto _ : state) {
        bare.push_back(bareWindowSeconds());
        std::string cmd = std::string("MESA_SHADER_CACHE_DISABLE=true FARMHOP_REPORT_STARTUP=1 ") +
                          FARMHOP_BINARY +
                          " play --quiet --size 1280x720 --script <(echo 'frames 1') 2>&1 >/dev/null";
        FILE* p = popen(("bash -c \"" + cmd + "\"").c_str(), "r");
        if (!p) continue;
        char line[256];
        while (fgets(line, sizeof line, p))
            if (double ms = 0; std::sscanf(line, "farmhop: first frame drawn %lf ms", &ms) == 1)
                ours.push_back(ms / 1e3);
        pclose(p);
        rusage r{};
        getrusage(RUSAGE_CHILDREN, &r);
        peakMb.push_back(static_cast<double>(r.ru_maxrss) / 1024.0);
    }
    const double o = median(ours), b = median(bare);
    state.counters["first_frame_ms"] = o * 1e3;
    state.counters["bare_window_ms"] = b * 1e3;
    state.counters["first_frame_vs_bare_window"] = b > 0 ? o / b : 0;
    state.counters["peak_rss_mb"] = peakMb.empty() ? 0 : *std::max_element(peakMb.begin(), peakMb.end());
}
BENCHMARK(BM_WindowStartup)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScreensWhileBotPlays(benchmark::State& state) {
    bench_support::Offscreen& gl = bench_support::Offscreen::get();
    gl::WorldRenderer world;
    gl::UiRenderer ui;
    std::string problem = gl.problem;
    if (problem.empty()) problem = world.init();
    if (problem.empty()) problem = ui.init();
    std::vector<double> sim, uiDraw, whole;
    for (auto _ : state) {
        frontend::SimOptions o;
        o.seed = 3;
        o.bot = true;
        o.quiet = true;
        o.screenWidth = gl.width;
        o.screenHeight = gl.height;
        o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
        std::ostringstream out;
        frontend::Simulator simulator(o, out);
        if (!simulator.start()) {
            state.SkipWithError("the game scene did not load");
            return;
        }
        uint64_t n = 0;
        simulator.setFrameHooks({}, [&](double s) {
            sim.push_back(s);
            if (!problem.empty() || ++n % 3 != 0) return;  // every 3rd frame drawn, to keep the run short
            auto a = Clock::now();
            world.draw(simulator.scene(), {0, 0, gl.width, gl.height});
            auto u = Clock::now();
            ui.draw(simulator.scene(), gl.width, gl.height);
            uiDraw.push_back(secondsSince(u));
            glFinish();
            whole.push_back(secondsSince(a));
        });
        frontend::Autopilot bot(simulator);
        bot.play(static_cast<int>(state.range(0)));
    }
    const double simMedian = median(sim);
    state.counters["sim_frame_us"] = simMedian * 1e6;
    if (!problem.empty()) {
        state.SetLabel("GL parts skipped: " + problem);
        return;
    }
    const double uiMedian = median(uiDraw), wholeMedian = median(whole);
    state.counters["ui_draw_us"] = uiMedian * 1e6;
    state.counters["ui_draw_vs_sim_frame"] = simMedian > 0 ? uiMedian / simMedian : 0;
    state.counters["drawn_frame_1280x720_us"] = wholeMedian * 1e6;
    state.counters["drawn_frame_vs_sim_frame"] = simMedian > 0 ? wholeMedian / simMedian : 0;
    state.counters["drawn_fps_1280x720"] = wholeMedian > 0 ? 1.0 / wholeMedian : 0;
    state.counters["ui_draw_calls"] = ui.lastDrawCalls();
}
BENCHMARK(BM_ScreensWhileBotPlays)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
