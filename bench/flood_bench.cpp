// A flood of host messages while the game runs: four threads send 100,000 messages each (the
// lives and the refill time, which the game stores in its settings file) into the running game
// scene with its settings kept in a real file, while frames run as fast as they can.
//
//   BM_FloodFrames   the longest and the median frame while the flood lasts, against the same
//                    game's frames measured just before in the same run: frames without messages
//                    (longest_ratio, median_ratio), and frames that each deliver a full share of
//                    messages queued before them, with no sender running (full_share_ms,
//                    longest_to_full_share); the longest frame in the game thread's own CPU time
//                    (longest_cpu_ms: on a loaded machine the wall time also holds the time the
//                    thread waited for a processor); frames the flood took; the most messages
//                    one frame delivered and the most that waited; how often a sender was held
//                    by the full queue; the settings file's writes; the peak resident size growth
//                    over the flood (MiB)
#include "frontend/Simulator.h"
#include "platform/host/HostBridge.h"
#include "platform/settings/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kPerThread = 100000;
constexpr int kBaselineFrames = 300;

double peakResidentMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_FloodFrames(benchmark::State& state) {
    const bool background = state.range(0) != 0;
    std::string folder = (std::filesystem::temp_directory_path() / "farmhop-flood-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        frontend::SimOptions o;
        o.seed = 3;
        o.quiet = true;
        o.host = frontend::HostMode::Desktop;
        o.settingsPath = folder + "/settings.json";
        o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
        std::ostringstream out;
        frontend::Simulator sim(o, out);
        std::string error;
        if (!sim.start(&error)) {
            state.SkipWithError(("the game scene did not load: " + error).c_str());
            break;
        }
        // As the phone's game and a person's window write it: on a thread of its own.
        { platform::settings(sim.scene()).setBackgroundWrites(background); }
        auto& bridge = sim.scene().service<platform::HostBridge>();
        std::vector<double> frames;
        sim.setFrameHooks({}, [&](double seconds) { frames.push_back(seconds); });
        sim.runFrames(30);  // warm-up: the scene's first frames do their one-time work
        frames.clear();
        sim.runFrames(kBaselineFrames);
        const std::vector<double> baseline = frames;
        frames.clear();
        // Frames that each deliver a full share, queued beforehand by this thread.
        auto& share = bridge;
        for (int round = 0; round < 20; ++round) {
            for (size_t i = 0; i < platform::HostBridge::kMessagesPerFrame; ++i)
                share.post("GameSystem", i % 2 ? "hpTimeSync" : "hpNumSync", std::to_string(1 + i % 5));
            sim.runFrames(1);
        }
        const double fullShare = *std::max_element(frames.begin(), frames.end());
        frames.clear();

        // Writes of the file: each one replaces it, so its inode changes.
        uint64_t writes = 0;
        ino_t lastInode = 0;
        const auto countWrite = [&] {
            struct stat info {};
            if (::stat(o.settingsPath.c_str(), &info) == 0 && info.st_ino != lastInode) {
                lastInode = info.st_ino;
                ++writes;
            }
        };
        countWrite();
        writes = 0;

        const double peakBefore = peakResidentMiB();
        std::atomic<int> running{kThreads};
        std::vector<std::thread> senders;
        for (int t = 0; t < kThreads; ++t)
            senders.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    // What the host's refill clock sends: the count, then the time to the next life.
                    if (i % 2 == 0)
                        bridge.post("GameSystem", "hpNumSync", std::to_string(1 + (i + t) % 5));
                    else
                        bridge.post("GameSystem", "hpTimeSync", std::to_string(i % 180));
                }
                --running;
            });
        size_t mostDelivered = 0, mostWaiting = 0;
        double longestCpu = 0;
        while (running > 0 || bridge.pendingMessages() > 0) {
            const size_t waiting = bridge.pendingMessages();
            const double cpu = threadCpuSeconds();
            sim.runFrames(1);
            longestCpu = std::max(longestCpu, threadCpuSeconds() - cpu);
            countWrite();
            mostWaiting = std::max(mostWaiting, waiting);
            mostDelivered = std::max(mostDelivered, waiting - std::min(waiting, bridge.pendingMessages()));
        }
        for (auto& s : senders) s.join();
        sim.setFrameHooks({}, {});

        const double longestBase = *std::max_element(baseline.begin(), baseline.end());
        const double longest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        state.counters["longest_ms"] = longest * 1e3;
        state.counters["baseline_longest_ms"] = longestBase * 1e3;
        state.counters["longest_ratio"] = longest / longestBase;
        state.counters["full_share_ms"] = fullShare * 1e3;
        state.counters["longest_to_full_share"] = longest / fullShare;
        state.counters["longest_cpu_ms"] = longestCpu * 1e3;
        state.counters["median_ms"] = median(frames) * 1e3;
        state.counters["median_ratio"] = median(frames) / median(baseline);
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["most_per_frame"] = static_cast<double>(mostDelivered);
        state.counters["most_waiting"] = static_cast<double>(mostWaiting);
        state.counters["senders_held"] = static_cast<double>(bridge.postsHeld());
        state.counters["file_writes"] = static_cast<double>(writes);
        state.counters["peak_growth_MiB"] = peakResidentMiB() - peakBefore;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
// 0: the file written on the game's thread after each frame; 1: on a writer thread.
BENCHMARK(BM_FloodFrames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
