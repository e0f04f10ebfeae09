// The soak (see Soak.h): the autopilot over many runs, sampled through the simulator's frame hook.
#include "frontend/Soak.h"

#include "frontend/Autopilot.h"
#include "frontend/Simulator.h"
#include "game/core/TimeCountDown.h"
#include "game/core/TimeCounter.h"
#include "game/player/MiniGestureRecognizer.h"
#include "game/player/PlayerMovement.h"
#include "game/world/MapManager.h"
#include "game/world/ObjectPoolManager.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <algorithm>
#include <climits>
#include <fstream>
#include <ostream>
#include <sstream>

namespace frontend {

namespace {

// The lose screen's retry button: its restart steps end a run the autopilot could not end.
constexpr const char* kRetryButton = "Canvas/LoseCanvas/RetryButton";

int64_t residentKb() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

SoakSample sample(platform::Scene& scene) {
    SoakSample s;
    s.frame = static_cast<int64_t>(scene.frameCount());
    s.objects = static_cast<int64_t>(scene.objectCount());
    s.namedCalls = static_cast<int64_t>(scene.pendingCallCount());
    scene.forEachObject([&](platform::Object& o) {
        s.components += static_cast<int64_t>(o.components().size());
        if (auto* m = o.getComponent<game::PlayerMovement>()) s.listeners += m->WalkHandler.listenerCount();
        if (auto* g = o.getComponent<game::MiniGestureRecognizer>())
            s.listeners += g->Tap.listenerCount() + g->Swipe.listenerCount();
        // Counters keep their one listener private: counting is whether it is there.
        if (auto* c = o.getComponent<game::TimeCounter>()) s.listeners += c->counting();
        if (auto* c = o.getComponent<game::TimeCountDown>()) s.listeners += c->counting();
        if (auto* p = o.getComponent<game::ObjectPoolManager>()) s.pooled += p->MapPool.size();
        if (auto* m = o.getComponent<game::MapManager>()) s.pooled += m->CurMaps.size();
    });
    s.residentKb = residentKb();
    return s;
}

nlohmann::ordered_json toJson(const SoakSample& s) {
    return {{"frame", s.frame},
            {"runs", s.runs},
            {"objects", s.objects},
            {"components", s.components},
            {"named_calls", s.namedCalls},
            {"listeners", s.listeners},
            {"pooled", s.pooled},
            {"resident_kb", s.residentKb}};
}

struct Figure {
    const char* name;
    int64_t SoakSample::*field;
    bool memory;
};
constexpr Figure kFigures[] = {
    {"objects", &SoakSample::objects, false},        {"components", &SoakSample::components, false},
    {"named_calls", &SoakSample::namedCalls, false}, {"listeners", &SoakSample::listeners, false},
    {"pooled", &SoakSample::pooled, false},          {"resident_kb", &SoakSample::residentKb, true},
};

void raise(SoakSample& high, const SoakSample& s) {
    for (const Figure& f : kFigures) high.*f.field = std::max(high.*f.field, s.*f.field);
}

double mean(const std::vector<SoakSample>& samples, size_t from, size_t to, int64_t SoakSample::*field) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i].*field);
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

}  // namespace

int64_t soakAllowance(int64_t warmHigh, bool memory) {
    // Memory: the allocator keeps freed blocks and rounds; 4 MB or 5 % covers that, while a leak
    // of even a few bytes a frame passes it over a million frames. Counts swing with the state a
    // sample meets (runners and chests out, timers of a chest being opened): a quarter, or 16.
    if (memory) return std::max<int64_t>(4096, warmHigh / 20);
    return std::max<int64_t>(16, warmHigh / 4);
}

double soakTrendAllowance(double firstMean, bool memory) {
    // Averages over a quarter of the samples swing far less than single samples: a slow leak
    // that stays under the ceiling still shows as a rising average.
    if (memory) return std::max(1024.0, firstMean * 0.02);
    return std::max(4.0, firstMean * 0.05);
}

SoakReport runSoak(const SoakOptions& o, std::ostream& out) {
    SoakReport report;
    SimOptions sim;
    sim.seed = o.seed;
    sim.bot = true;
    sim.quiet = true;
    sim.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
    // A life back every second: the soak plays runs, not the wait for them.
    sim.refillPeriod = 1;
    const auto warmFrames = static_cast<int64_t>(static_cast<double>(o.frames) * o.warmShare);
    bool warmed = false;
    // The autopilot's result lines are not the soak's output.
    std::ostringstream discard;
    Simulator simulator(sim, discard);
    std::string error;
    if (!simulator.start(&error)) {
        report.error = "the game could not start: " + error;
        return report;
    }
    auto frameNow = [&] { return static_cast<int64_t>(simulator.scene().frameCount()); };
    simulator.setFrameHooks({}, [&](double) {
        if (o.afterFrame) o.afterFrame(simulator);
        int64_t frame = frameNow();
        if (frame % o.sampleEvery != 0) return;
        SoakSample s = sample(simulator.scene());
        s.runs = report.runs;
        report.samples.push_back(s);
        out << toJson(s).dump() << '\n';
        if (frame <= warmFrames) {
            raise(report.warm, s);
            return;
        }
        warmed = true;
        raise(report.peak, s);
        for (const Figure& f : kFigures) {
            if (f.memory && !o.checkMemory) continue;
            int64_t now = s.*f.field, warm = report.warm.*f.field;
            if (report.error.empty() && now > warm + soakAllowance(warm, f.memory))
                report.error = std::string(f.name) + " grew to " + std::to_string(now) + " at frame " +
                               std::to_string(frame) + ", above its warm-up high of " + std::to_string(warm) +
                               " (allowed: " + std::to_string(soakAllowance(warm, f.memory)) + " more)";
        }
    });
    Autopilot bot(simulator);
    while (report.error.empty() && frameNow() < o.frames) {
        bot.play(INT_MAX, [&] {
            ++report.runs;
            return report.error.empty() && frameNow() < o.frames;
        });
        if (!report.error.empty() || frameNow() >= o.frames) break;
        // The autopilot could not end a run (stuck until it was cut off, so no lose screen to
        // retry from): the soak restarts the game the way the retry button does.
        if (++report.restarts > kMaxSoakRestarts) {
            report.error = "the autopilot got stuck " + std::to_string(report.restarts) + " times";
            break;
        }
        out << nlohmann::ordered_json{{"stuck", {{"frame", frameNow()}}}}.dump() << '\n';
        for (const char* op : {"RecordRestart", "ReScene"})
            if (std::string err = simulator.call(kRetryButton, "RestartButton", op, nullptr); !err.empty()) {
                report.error = "the autopilot is stuck and the game cannot restart: " + err;
                break;
            }
        simulator.runFrames(1);
    }
    int64_t total = frameNow();
    if (report.error.empty() && !warmed) report.error = "too few frames to check anything after the warm-up";
    // The trend: the average of the last quarter of the samples after the warm-up against that
    // of the first quarter.
    size_t firstAfter = 0;
    while (firstAfter < report.samples.size() && report.samples[firstAfter].frame <= warmFrames) ++firstAfter;
    size_t after = report.samples.size() - firstAfter, quarter = after / 4;
    if (quarter >= 2)
        for (const Figure& f : kFigures) {
            if (f.memory && !o.checkMemory) continue;
            double first = mean(report.samples, firstAfter, firstAfter + quarter, f.field);
            double last =
                mean(report.samples, report.samples.size() - quarter, report.samples.size(), f.field);
            if (report.error.empty() && last > first + soakTrendAllowance(first, f.memory))
                report.error = std::string(f.name) + " rose on average from " + fmt::format("{:.1f}", first) +
                               " to " + fmt::format("{:.1f}", last) +
                               " between the first and the last quarter";
        }
    report.warm.frame = warmFrames;
    report.peak.frame = total;
    report.warm.runs = report.peak.runs = report.runs;
    nlohmann::ordered_json summary;
    summary["frames"] = total;
    summary["runs"] = report.runs;
    summary["stuck_runs"] = report.restarts;
    summary["warm_high"] = toJson(report.warm);
    summary["peak_after"] = toJson(report.peak);
    summary["memory_checked"] = o.checkMemory;
    summary["flat"] = report.error.empty();
    out << nlohmann::ordered_json{{"soak", summary}}.dump() << '\n';
    return report;
}

}  // namespace frontend
