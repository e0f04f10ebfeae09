// The window's costs next to the game's own frame, all in one run.
//
//   BM_ScreensWhileBotPlays  per frame of a run the autopilot plays: the simulator's frame (the
//                            baseline), the UI renderer's draw (the immediate-mode pass, the walk
//                            of the canvases, building and submitting the quads: CPU), and a whole
//                            drawn frame — world and screens — at 1280x720 with the GPU work
//                            finished (Mesa's software renderer: frames per second)
//   BM_WindowStartup         `farmhop play --script` of one frame in a real window (needs a
//                            display; skipped without), Mesa's shader cache off (a first start):
//                            start-up to the first drawn frame and the process's peak memory,
//                            against two bare GLFW windows, each a process of its own, in the same
//                            run: one cleared frame swapped, and one textured triangle drawn
//   BM_WindowFrame/THREADS   frames drawn and swapped one after another in a real 1280x720 window
//                            (needs a display), Mesa's software renderer on THREADS threads (0: its
//                            default), each loop a process of its own: a bare clear + swap, a bare
//                            full-window textured quad + swap, and the game's whole frame (the
//                            autopilot playing: world and screens) + swap, and the title screen's
//                            frame; the ratios are against the bare clear of the same run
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
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench_support::Clock;
using bench_support::median;
using bench_support::secondsSince;

const Clock::time_point kProcessStart = Clock::now();

// The baselines, each run as a process of its own (this binary again, with --bare-window), so
// that they pay what the game pays: loading the GL libraries, the window and its context. Only
// "clear": one cleared frame swapped. "draw": the least a window that draws anything through a
// shader pays under a software renderer: one textured triangle (the shader compiled and made
// into machine code at its first draw). Prints "bare window: MS ms, peak MB MB".
int bareWindow(bool draw) {
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWwindow* w = glfwCreateWindow(1280, 720, "bench", nullptr, nullptr);
    if (!w) return 1;
    glfwMakeContextCurrent(w);
    glClearColor(0.5f, 0.7f, 0.9f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (draw) {
        const char* vs =
            "#version 300 es\nlayout(location = 0) in vec2 p;\nout vec2 uv;\n"
            "void main() { uv = p; gl_Position = vec4(p, 0.0, 1.0); }\n";
        const char* fs =
            "#version 300 es\nprecision mediump float;\nuniform sampler2D t;\nin vec2 uv;\n"
            "out vec4 c;\nvoid main() { c = texture(t, uv); }\n";
        GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(v, 1, &vs, nullptr);
        glShaderSource(f, 1, &fs, nullptr);
        glCompileShader(v);
        glCompileShader(f);
        GLuint prog = glCreateProgram();
        glAttachShader(prog, v);
        glAttachShader(prog, f);
        glLinkProgram(prog);
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        const float tri[] = {-1.f, -1.f, 1.f, -1.f, 0.f, 1.f};
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glUseProgram(prog);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glfwSwapBuffers(w);
    const double ms = secondsSince(kProcessStart) * 1e3;
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    std::printf("bare window: %.1f ms, peak %.1f MB\n", ms, static_cast<double>(r.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    glfwDestroyWindow(w);
    glfwTerminate();
    return 0;
}

// A window of the size the frame loops draw in, vsync off, its context current.
GLFWwindow* openLoopWindow() {
    if (!glfwInit()) return nullptr;
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* w = glfwCreateWindow(1280, 720, "bench", nullptr, nullptr);
    if (!w) return nullptr;
    glfwMakeContextCurrent(w);
    glfwSwapInterval(0);
    return w;
}

constexpr int kLoopWarmup = 20;
constexpr int kLoopFrames = 150;

// One frame loop (a process of its own, so that LP_NUM_THREADS reaches the driver): "clear",
// "quad", "game" or "title". Prints "frame: MS ms" (the median frame, swap included).
int frameLoop(const std::string& kind) {
    GLFWwindow* w = openLoopWindow();
    if (!w) return 1;
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(w, &fw, &fh);
    glViewport(0, 0, fw, fh);
    std::vector<double> frames;
    auto last = Clock::now();
    auto tick = [&] {
        glfwSwapBuffers(w);
        glfwPollEvents();
        auto now = Clock::now();
        frames.push_back(std::chrono::duration<double>(now - last).count());
        last = now;
    };
    if (kind == "clear" || kind == "quad") {
        GLuint prog = 0;
        if (kind == "quad") {
            const char* vs =
                "#version 300 es\nlayout(location = 0) in vec2 p;\nout vec2 uv;\n"
                "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
            const char* fs =
                "#version 300 es\nprecision mediump float;\nuniform sampler2D t;\nin vec2 uv;\n"
                "out vec4 c;\nvoid main() { c = texture(t, uv); }\n";
            GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
            glShaderSource(v, 1, &vs, nullptr);
            glShaderSource(f, 1, &fs, nullptr);
            glCompileShader(v);
            glCompileShader(f);
            prog = glCreateProgram();
            glAttachShader(prog, v);
            glAttachShader(prog, f);
            glLinkProgram(prog);
            GLuint tex = 0;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            const float quad[] = {-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, -1.f, 1.f, 1.f, -1.f, 1.f};
            GLuint vao = 0, vbo = 0;
            glGenVertexArrays(1, &vao);
            glBindVertexArray(vao);
            glGenBuffers(1, &vbo);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glUseProgram(prog);
        }
        glClearColor(0.5f, 0.7f, 0.9f, 1.f);
        for (int i = 0; i < kLoopWarmup + kLoopFrames; ++i) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (prog) glDrawArrays(GL_TRIANGLES, 0, 6);
            tick();
        }
    } else {
        gl::WorldRenderer world;
        gl::UiRenderer ui;
        if (!world.init().empty() || !ui.init().empty()) return 1;
        frontend::SimOptions o;
        o.seed = 3;
        o.bot = kind == "game";
        o.quiet = true;
        o.screenWidth = fw;
        o.screenHeight = fh;
        o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
        std::ostringstream out;
        frontend::Simulator simulator(o, out);
        if (!simulator.start()) return 1;
        bool done = false;
        simulator.setFrameHooks({}, [&](double) {
            if (done) return;
            ui.prepare(simulator.scene(), fw, fh);
            gl::drawWorld(world, ui, simulator.scene(), {0, 0, fw, fh});
            ui.draw(simulator.scene(), fw, fh);
            tick();
            done = frames.size() >= static_cast<size_t>(kLoopWarmup + kLoopFrames);
        });
        if (kind == "game") {
            frontend::Autopilot bot(simulator);
            bot.play(1000, [&] { return !done; });
        } else {
            while (!done) simulator.runFrames(1);
        }
    }
    if (frames.size() <= static_cast<size_t>(kLoopWarmup)) return 1;
    frames.erase(frames.begin(), frames.begin() + kLoopWarmup);
    std::printf("frame: %.3f ms\n", median(frames) * 1e3);
    std::fflush(stdout);
    glfwDestroyWindow(w);
    glfwTerminate();
    return 0;
}

struct Run {
    double ms = -1;
    double peakMb = 0;
};

// Runs `command` under bash, reads the line `format` (a scanf format taking the milliseconds)
// from its output, and the peak memory of the largest process it ran (wait4 tells it for that
// child and what it waited for alone).
Run runMeasured(const std::string& command, const char* format) {
    Run run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return run;
    }
    FILE* out = fdopen(fds[0], "r");
    char line[1024];
    while (out && fgets(line, sizeof line, out))
        if (double ms = 0; std::sscanf(line, format, &ms) == 1) run.ms = ms;
    if (out) fclose(out);
    int status = 0;
    rusage r{};
    wait4(pid, &status, 0, &r);
    run.peakMb = static_cast<double>(r.ru_maxrss) / 1024.0;
    return run;
}

void BM_WindowStartup(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run for this one)");
        return;
    }
    std::vector<double> ours, clear, draw;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string env = "MESA_SHADER_CACHE_DISABLE=true ";
    double oursPeak = 0, clearPeak = 0, drawPeak = 0;
    for (auto _ : state) {
        Run c = runMeasured(env + self + " --bare-window clear", "bare window: %lf ms");
        Run d = runMeasured(env + self + " --bare-window draw", "bare window: %lf ms");
        Run o = runMeasured(env + "FARMHOP_REPORT_STARTUP=1 " + FARMHOP_BINARY +
                                " play --quiet --size 1280x720 --script <(echo 'frames 1') 2>&1 >/dev/null",
                            "farmhop: first frame drawn %lf ms");
        if (c.ms > 0) clear.push_back(c.ms / 1e3), clearPeak = std::max(clearPeak, c.peakMb);
        if (d.ms > 0) draw.push_back(d.ms / 1e3), drawPeak = std::max(drawPeak, d.peakMb);
        if (o.ms > 0) ours.push_back(o.ms / 1e3), oursPeak = std::max(oursPeak, o.peakMb);
    }
    const double o = median(ours), b = median(clear), bd = median(draw);
    state.counters["first_frame_ms"] = o * 1e3;
    state.counters["bare_window_ms"] = b * 1e3;
    state.counters["bare_draw_ms"] = bd * 1e3;
    state.counters["first_frame_vs_bare_window"] = b > 0 ? o / b : 0;
    state.counters["first_frame_vs_bare_draw"] = bd > 0 ? o / bd : 0;
    state.counters["peak_rss_mb"] = oursPeak;
    state.counters["bare_window_rss_mb"] = clearPeak;
    state.counters["bare_draw_rss_mb"] = drawPeak;
    state.counters["peak_over_bare_draw_mb"] = oursPeak - drawPeak;
}
BENCHMARK(BM_WindowStartup)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_WindowFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run for this one)");
        return;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int threads = static_cast<int>(state.range(0));
    const std::string env = threads > 0 ? "LP_NUM_THREADS=" + std::to_string(threads) + " " : "";
    const char* kinds[] = {"clear", "quad", "game", "title"};
    std::vector<double> ms[4];
    for (auto _ : state)
        for (int k = 0; k < 4; ++k)
            if (Run r = runMeasured(env + self + " --frame-loop " + kinds[k], "frame: %lf ms"); r.ms > 0)
                ms[k].push_back(r.ms);
    const double clear = median(ms[0]), quad = median(ms[1]), game = median(ms[2]), title = median(ms[3]);
    if (clear <= 0 || game <= 0) {
        state.SkipWithError("a frame loop failed");
        return;
    }
    state.counters["clear_ms"] = clear;
    state.counters["quad_ms"] = quad;
    state.counters["game_ms"] = game;
    state.counters["title_ms"] = title;
    state.counters["game_vs_clear"] = game / clear;
    state.counters["title_vs_clear"] = title / clear;
    state.counters["quad_vs_clear"] = quad / clear;
}
BENCHMARK(BM_WindowFrame)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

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
            gl::drawWorld(world, ui, simulator.scene(), {0, 0, gl.width, gl.height});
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

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--bare-window")
        return bareWindow(std::string(argv[2]) == "draw");
    if (argc == 3 && std::string(argv[1]) == "--frame-loop") return frameLoop(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
