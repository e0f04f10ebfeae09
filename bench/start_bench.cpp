// Starting a game: what a front end pays from a new simulator to its first frame.
//   GameStart        building the simulator, loading the game scene, and the first frame
//   GameFrame        one frame of the started game waiting at its life check: the same-run
//                    baseline that GameStart is read against (start_vs_frame = frames' worth)
//   SceneReadParse   reading and parsing the scene file and every file it includes
#include "frontend/Simulator.h"
#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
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
    return (platform::Resources::current().assetDir() / "scenes" / "game.json").string();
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
void readAndParse(const std::string& path, std::set<std::string>& seen, size_t& bytes) {
    if (!seen.insert(path).second) return;
    std::string text = readFile(path);
    bytes += text.size();
    auto doc = nlohmann::json::parse(text);
    if (auto inc = doc.find("include"); inc != doc.end())
        for (const auto& f : *inc)
            readAndParse(
                (std::filesystem::path(path).parent_path() / f.get<std::string>()).lexically_normal(), seen,
                bytes);
}

void BM_SceneReadParse(benchmark::State& state) {
    const std::string path = gameScenePath();
    size_t bytes = 0;
    for (auto _ : state) {
        std::set<std::string> seen;
        bytes = 0;
        readAndParse(path, seen, bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_SceneReadParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
