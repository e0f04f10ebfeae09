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
#include <cmath>
#include <fstream>
#include <ostream>
#include <streambuf>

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

// How far each figure swings on its own while warming up: the spread of the warm-up samples
// around the straight line that fits them best. A leak rises along that line and so does not
// widen its own allowance; the state each sample meets (runners out, a chest being opened) does.
SoakSample warmSwing(const std::vector<SoakSample>& samples) {
    SoakSample swing;
    const double n = static_cast<double>(samples.size());
    if (samples.size() < 3) return swing;
    double meanFrame = 0;
    for (const SoakSample& s : samples) meanFrame += static_cast<double>(s.frame) / n;
    double frameSquares = 0;
    for (const SoakSample& s : samples)
        frameSquares +=
            (static_cast<double>(s.frame) - meanFrame) * (static_cast<double>(s.frame) - meanFrame);
    for (const Figure& f : kFigures) {
        double mean = 0, covariance = 0;
        for (const SoakSample& s : samples) mean += static_cast<double>(s.*f.field) / n;
        for (const SoakSample& s : samples)
            covariance +=
                (static_cast<double>(s.frame) - meanFrame) * (static_cast<double>(s.*f.field) - mean);
        const double slope = frameSquares > 0 ? covariance / frameSquares : 0;
        double low = 0, high = 0;
        for (const SoakSample& s : samples) {
            const double off =
                static_cast<double>(s.*f.field) - mean - slope * (static_cast<double>(s.frame) - meanFrame);
            low = std::min(low, off);
            high = std::max(high, off);
        }
        swing.*f.field = static_cast<int64_t>(std::ceil(high - low));
    }
    return swing;
}

}  // namespace

int64_t soakAllowance(int64_t warmHigh, int64_t warmSwing, bool memory) {
    // Memory: the allocator keeps freed blocks and rounds; 4 MB or 5 % covers that, while a leak
    // of even a few bytes a frame passes it over a million frames. Counts swing with the state a
    // sample meets (runners and chests out, timers of a chest being opened), and a short warm-up
    // may not have met the fullest state: a quarter, 16, or twice the swing seen while warming
    // up, whichever is most. A leak grows without bound and passes any of them.
    if (memory) return std::max<int64_t>(4096, warmHigh / 20);
    return std::max({int64_t{16}, warmHigh / 4, 2 * warmSwing});
}

double soakTrendAllowance(double firstMean, bool memory) {
    // Averages over a quarter of the samples swing far less than single samples: a slow leak
    // that stays under the ceiling still shows as a rising average.
    if (memory) return std::max(1024.0, firstMean * 0.02);
    return std::max(4.0, firstMean * 0.05);
}

namespace {
// Takes what it is given and keeps nothing: the autopilot's result lines, which the soak does not
// print, must not pile up in memory over a long soak.
class DiscardBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Thrown by the frame hook once the soak's frames have run, wherever the autopilot is: the soak
// plays exactly as many frames as it was asked, not to the end of the run it is in.
struct FramesDone {};

int64_t sampleInterval(const SoakOptions& o) {
    if (o.sampleEvery > 0) return o.sampleEvery;
    return std::clamp<int64_t>(o.frames / 100, 50, 5000);
}

// Mean of one figure over samples [from, to), and the variance of that mean. Samples taken
// within one run follow its course (runners out, a chest being opened) and are not independent;
// runs are, near enough. So the mean is counted as known from at most as many independent
// values as there were runs.
struct Spread {
    double mean = 0;
    double varianceOfMean = 0;
};
Spread spread(const std::vector<SoakSample>& samples, size_t from, size_t to, int64_t SoakSample::*field) {
    Spread s;
    const size_t n = to - from;
    if (n == 0) return s;
    for (size_t i = from; i < to; ++i) s.mean += static_cast<double>(samples[i].*field);
    s.mean /= static_cast<double>(n);
    if (n < 2) return s;
    double squares = 0;
    for (size_t i = from; i < to; ++i) {
        const double d = static_cast<double>(samples[i].*field) - s.mean;
        squares += d * d;
    }
    const auto runs = static_cast<size_t>(std::max(1, samples[to - 1].runs - samples[from].runs));
    s.varianceOfMean = squares / static_cast<double>(n - 1) / static_cast<double>(std::min(n, runs));
    return s;
}

// Runs a quarter of the samples must span for its average to stand for the game rather than for
// the part of a run the samples happened to meet.
constexpr int kTrendRuns = 8;

}  // namespace

int64_t soakWarmFrames(int64_t frames, double warmShare) {
    return std::max(static_cast<int64_t>(static_cast<double>(frames) * warmShare), kMinSoakWarmFrames);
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
    const int64_t warmFrames = soakWarmFrames(o.frames, o.warmShare);
    const int64_t every = sampleInterval(o);
    bool warmed = false;
    DiscardBuffer discardBuffer;
    std::ostream discard(&discardBuffer);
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
        if (frame % every == 0 || frame == o.frames) {
            SoakSample s = sample(simulator.scene());
            s.runs = report.runs;
            report.samples.push_back(s);
            out << toJson(s).dump() << '\n';
            if (frame <= warmFrames) {
                raise(report.warm, s);
                if (frame + every > warmFrames) report.warmSwing = warmSwing(report.samples);
            } else {
                warmed = true;
                raise(report.peak, s);
                for (const Figure& f : kFigures) {
                    if (f.memory && !o.checkMemory) continue;
                    const int64_t now = s.*f.field, warm = report.warm.*f.field;
                    const int64_t allowed = soakAllowance(warm, report.warmSwing.*f.field, f.memory);
                    if (report.error.empty() && now > warm + allowed)
                        report.error = std::string(f.name) + " grew to " + std::to_string(now) +
                                       " at frame " + std::to_string(frame) + ", above its warm-up high of " +
                                       std::to_string(warm) + " (allowed: " + std::to_string(allowed) +
                                       " more)";
                }
            }
        }
        if (frame >= o.frames || !report.error.empty()) throw FramesDone{};
    });
    Autopilot bot(simulator);
    try {
        while (true) {
            bot.play(INT_MAX, [&] {
                ++report.runs;
                return true;
            });
            // The autopilot could not end a run (stuck until it was cut off, so no lose screen to
            // retry from): the soak restarts the game the way the retry button does.
            if (++report.restarts > kMaxSoakRestarts) {
                report.error = "the autopilot got stuck " + std::to_string(report.restarts) + " times";
                break;
            }
            out << nlohmann::ordered_json{{"stuck", {{"frame", frameNow()}}}}.dump() << '\n';
            for (const char* op : {"RecordRestart", "ReScene"})
                if (std::string err = simulator.call(kRetryButton, "RestartButton", op, nullptr);
                    !err.empty()) {
                    report.error = "the autopilot is stuck and the game cannot restart: " + err;
                    break;
                }
            if (!report.error.empty()) break;
            simulator.runFrames(1);
        }
    } catch (const FramesDone&) {
    }
    simulator.setFrameHooks({}, {});
    int64_t total = frameNow();
    if (report.error.empty() && !warmed)
        report.error = "too few frames to judge growth: " + std::to_string(total) +
                       " frames, of which the first " + std::to_string(warmFrames) + " warm up";
    // The trend: the average of the last quarter of the samples after the warm-up against that
    // of the first quarter, once each quarter spans enough runs to average over them (a shorter
    // soak is judged by the ceiling alone). The rise must stand clear of the swing of the averages
    // too: four standard errors of their difference.
    size_t firstAfter = 0;
    while (firstAfter < report.samples.size() && report.samples[firstAfter].frame <= warmFrames) ++firstAfter;
    const size_t after = report.samples.size() - firstAfter, quarter = after / 4;
    auto runsIn = [&](size_t from, size_t to) {
        return report.samples[to - 1].runs - report.samples[from].runs;
    };
    const size_t lastQuarter = report.samples.size() - quarter;
    report.trendChecked = quarter >= 2 && runsIn(firstAfter, firstAfter + quarter) >= kTrendRuns &&
                          runsIn(lastQuarter, report.samples.size()) >= kTrendRuns;
    if (report.trendChecked)
        for (const Figure& f : kFigures) {
            if (f.memory && !o.checkMemory) continue;
            const Spread first = spread(report.samples, firstAfter, firstAfter + quarter, f.field);
            const Spread last = spread(report.samples, lastQuarter, report.samples.size(), f.field);
            const double allowed = std::max(soakTrendAllowance(first.mean, f.memory),
                                            4.0 * std::sqrt(first.varianceOfMean + last.varianceOfMean));
            if (report.error.empty() && last.mean > first.mean + allowed)
                report.error = std::string(f.name) + " rose on average from " +
                               fmt::format("{:.1f}", first.mean) + " to " + fmt::format("{:.1f}", last.mean) +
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
    summary["trend_checked"] = report.trendChecked;
    summary["flat"] = report.error.empty();
    out << nlohmann::ordered_json{{"soak", summary}}.dump() << '\n';
    return report;
}

}  // namespace frontend
