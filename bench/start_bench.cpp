// Starting a game: what a front end pays from a new simulator to its first frame.
//   GameStart              building the simulator, loading the game scene, and the first frame
//   GameStartReused        the same for a game after the first, its scene files read through
//                          a SceneFileCache that the earlier games filled
//   GameFrame              one frame of the started game waiting at its life check: the
//                          same-run baseline that the others are read against
//   SceneReadParse         reading and parsing the scene file and every file it includes, as
//                          the loader does (its direct reader)
//   SceneReadParseLibrary  the same with the JSON library's parser
//   SceneBuild             loading the game scene into a fresh scene with every file cached:
//                          building the objects, components and field values alone
//   VersionStartup         `farmhop version` run to its end, against /bin/true in the same run
//                          (each started the same way, alternating, the median of each), and
//                          the shared libraries the version's process maps
#include "frontend/Simulator.h"
#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFileCache.h"
#include "platform/scene/SceneJson.h"
#include "platform/scene/SceneLoader.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

frontend::SimOptions benchOptions() {
    frontend::SimOptions o;
    o.seed = 3;
    o.quiet = true;
    o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
    return o;
}

// The asset folder is a game's setting: a scene of its own answers where it is.
std::string gameScenePath() {
    platform::Scene scene;
    return (platform::Resources::of(scene).assetDir() / "scenes" / "game.json").string();
}

void BM_GameStart(benchmark::State& state) {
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
}
BENCHMARK(BM_GameStart)->Unit(benchmark::kMillisecond);

void BM_GameStartReused(benchmark::State& state) {
    platform::SceneFileCache files;
    frontend::SimOptions options = benchOptions();
    options.sceneFiles = &files;
    for (auto _ : state) {
        std::ostringstream out;
        frontend::Simulator sim(options, out);
        if (!sim.start()) {
            state.SkipWithError("the game scene did not load");
            return;
        }
        sim.runFrames(1);
        benchmark::DoNotOptimize(sim.scene().frameCount());
    }
    state.counters["files_cached"] = static_cast<double>(files.size());
}
BENCHMARK(BM_GameStartReused)->Unit(benchmark::kMillisecond);

void BM_GameFrame(benchmark::State& state) {
    std::ostringstream out;
    frontend::Simulator sim(benchOptions(), out);
    if (!sim.start()) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    sim.runFrames(120);
    for (auto _ : state) sim.runFrames(1);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The scene file and, depth first, every file its "include" lists name (each once).
template <class Parse>
void readAndParse(const std::string& path, std::set<std::string>& seen, size_t& bytes, Parse parse) {
    if (!seen.insert(path).second) return;
    std::string text = readFile(path);
    bytes += text.size();
    nlohmann::json doc = parse(text);
    if (auto inc = doc.find("include"); inc != doc.end())
        for (const auto& f : *inc)
            readAndParse(
                (std::filesystem::path(path).parent_path() / f.get<std::string>()).lexically_normal(), seen,
                bytes, parse);
}

template <class Parse>
void readParseLoop(benchmark::State& state, Parse parse) {
    const std::string path = gameScenePath();
    size_t bytes = 0;
    for (auto _ : state) {
        std::set<std::string> seen;
        bytes = 0;
        readAndParse(path, seen, bytes, parse);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}

void BM_SceneReadParse(benchmark::State& state) {
    readParseLoop(state, [](const std::string& text) { return platform::parseSceneJson(text); });
}
BENCHMARK(BM_SceneReadParse)->Unit(benchmark::kMillisecond);

void BM_SceneReadParseLibrary(benchmark::State& state) {
    readParseLoop(state, [](const std::string& text) { return nlohmann::json::parse(text); });
}
BENCHMARK(BM_SceneReadParseLibrary)->Unit(benchmark::kMillisecond);

void BM_SceneBuild(benchmark::State& state) {
    const std::string path = gameScenePath();
    platform::SceneFileCache files;
    {
        platform::Scene warm;
        platform::loadSceneFile(warm, path, files);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<platform::Scene>();
        state.ResumeTiming();
        auto result = platform::loadSceneFile(*scene, path, files);
        if (!result.ok()) {
            state.SkipWithError(result.message().c_str());
            return;
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMillisecond);

// Wall time of starting `argv` and waiting for its end, its output thrown away; < 0 on failure.
double timedRun(const std::vector<const char*>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ok =
        posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_VersionStartup(benchmark::State& state) {
    const std::vector<const char*> ours = {FARMHOP_BINARY, "version", nullptr}, bare = {"/bin/true", nullptr};
    std::vector<double> o, b;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            b.push_back(timedRun(bare));
            o.push_back(timedRun(ours));
        }
    }
    if (std::count_if(o.begin(), o.end(), [](double t) { return t < 0; }) > 0) {
        state.SkipWithError("farmhop version failed");
        return;
    }
    const double mo = medianOf(o), mb = medianOf(b);
    state.counters["version_ms"] = mo * 1e3;
    state.counters["true_ms"] = mb * 1e3;
    state.counters["version_vs_true"] = mb > 0 ? mo / mb : 0;
    // The libraries it maps, read from the loader's own list of what it loaded.
    std::string cmd = std::string("LD_TRACE_LOADED_OBJECTS=1 ") + FARMHOP_BINARY + " | grep -c '=>'";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        int n = 0;
        if (std::fscanf(p, "%d", &n) == 1) state.counters["shared_libraries"] = n;
        pclose(p);
    }
}
BENCHMARK(BM_VersionStartup)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
