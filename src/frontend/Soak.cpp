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

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <algorithm>
#include <climits>
#include <fstream>
#include <ostream>
#include <sstream>

namespace frontend {

namespace {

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

void raise(SoakSample& high, const SoakSample& s) {
    high.objects = std::max(high.objects, s.objects);
    high.components = std::max(high.components, s.components);
    high.namedCalls = std::max(high.namedCalls, s.namedCalls);
    high.listeners = std::max(high.listeners, s.listeners);
    high.pooled = std::max(high.pooled, s.pooled);
    high.residentKb = std::max(high.residentKb, s.residentKb);
}

}  // namespace

int64_t soakAllowance(int64_t warmHigh, bool memory) {
    // Memory: the allocator keeps freed blocks and rounds; 4 MB or 5 % covers that, while a leak
    // of even a few bytes a frame passes it over a million frames. Counts: 5 % or 8, whichever is
    // more (how many runners and chests are out depends on where a run ends).
    if (memory) return std::max<int64_t>(4096, warmHigh / 20);
    return std::max<int64_t>(8, warmHigh / 20);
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
    // The autopilot's result lines are not the soak's output.
    std::ostringstream discard;
    Simulator simulator(sim, discard);
    std::string error;
    if (!simulator.start(&error)) {
        report.error = "the game could not start: " + error;
        return report;
    }
    const auto warmFrames = static_cast<int64_t>(static_cast<double>(o.frames) * o.warmShare);
    bool warmed = false;
    simulator.setFrameHooks({}, [&](double) {
        platform::Scene& scene = simulator.scene();
        auto frame = static_cast<int64_t>(scene.frameCount());
        if (frame % o.sampleEvery != 0) return;
        SoakSample s = sample(scene);
        s.runs = report.runs;
        report.samples.push_back(s);
        out << toJson(s).dump() << '\n';
        if (frame <= warmFrames) {
            raise(report.warm, s);
            return;
        }
        warmed = true;
        raise(report.peak, s);
        struct Figure {
            const char* name;
            int64_t now, warm;
            bool memory;
        };
        for (const Figure& f : {Figure{"objects", s.objects, report.warm.objects, false},
                                Figure{"components", s.components, report.warm.components, false},
                                Figure{"named_calls", s.namedCalls, report.warm.namedCalls, false},
                                Figure{"listeners", s.listeners, report.warm.listeners, false},
                                Figure{"pooled", s.pooled, report.warm.pooled, false},
                                Figure{"resident_kb", s.residentKb, report.warm.residentKb, true}}) {
            if (report.error.empty() && f.now > f.warm + soakAllowance(f.warm, f.memory))
                report.error = std::string(f.name) + " grew to " + std::to_string(f.now) + " at frame " +
                               std::to_string(frame) + ", above its warm-up high of " +
                               std::to_string(f.warm) +
                               " (allowed: " + std::to_string(soakAllowance(f.warm, f.memory)) + " more)";
        }
    });
    Autopilot bot(simulator);
    report.runs = 0;
    bot.play(INT_MAX, [&] {
        ++report.runs;
        return report.error.empty() && static_cast<int64_t>(simulator.scene().frameCount()) < o.frames;
    });
    if (report.error.empty() && static_cast<int64_t>(simulator.scene().frameCount()) < o.frames)
        report.error = "the autopilot stopped after " + std::to_string(simulator.scene().frameCount()) +
                       " frames (the lives ran out and none came back)";
    if (report.error.empty() && !warmed) report.error = "too few frames to check anything after the warm-up";
    nlohmann::ordered_json summary;
    summary["frames"] = simulator.scene().frameCount();
    summary["runs"] = report.runs;
    summary["warm_high"] = toJson(report.warm);
    summary["peak_after"] = toJson(report.peak);
    summary["flat"] = report.error.empty();
    out << nlohmann::ordered_json{{"soak", summary}}.dump() << '\n';
    return report;
}

}  // namespace frontend
