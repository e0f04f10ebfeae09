// The soak: the autopilot plays the whole game for a long time (runs, deaths, restarts, refilled
// lives) while the simulator samples, every few thousand frames, what a leak would make grow:
// live objects, components, pending named calls, run-time listeners, pooled chunks and the
// process's resident memory. Once warm, no figure may rise beyond a small bound above the
// highest it reached while warming up.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace frontend {

class Simulator;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// The fewest frames that warm up, whatever the share: the first runs start, pools fill, the level
// cycles. A soak must run at least as many again to be judged.
constexpr int64_t kMinSoakWarmFrames = 3000;
constexpr int64_t kMinSoakFrames = 5000;
constexpr int64_t kMaxSoakFrames = 100'000'000;
// Runs the soak may restart after the autopilot got stuck in them, before it gives up.
constexpr int kMaxSoakRestarts = 100;

struct SoakOptions {
    int64_t frames = 1'000'000;
    uint64_t seed = 1;
    // Frames between two samples; 0: a hundredth of the frames, from 50 to 5000, so that a short
    // soak is sampled as densely as its length allows.
    int64_t sampleEvery = 0;
    // The share of the frames that warms up: pools fill, the level cycles, the allocator settles.
    double warmShare = 0.2;
    // Runs after every frame (tests inject a leak here to see the soak catch it).
    std::function<void(Simulator&)> afterFrame;
    // Whether resident memory is checked: under AddressSanitizer its quarantine of freed blocks
    // grows on purpose, so memory is only reported there.
    bool checkMemory = !kUnderSanitizer;
};

struct SoakSample {
    int64_t frame = 0;
    int runs = 0;
    int64_t objects = 0;     // objects the scene owns (templates and pooled ones included)
    int64_t components = 0;  // components on live objects
    int64_t namedCalls = 0;  // named calls and timers pending
    int64_t listeners = 0;   // run-time listeners on the game's events
    int64_t pooled = 0;      // chunks in the pool and in the chain
    int64_t residentKb = 0;  // resident memory of the process
};

struct SoakReport {
    std::vector<SoakSample> samples;
    SoakSample warm;       // the highest of each figure while warming up
    SoakSample warmSwing;  // how far each figure swung around its trend while warming up
    SoakSample peak;       // the highest of each figure afterwards
    int runs = 0;
    int restarts = 0;           // runs the autopilot could not end, restarted by the soak
    bool trendChecked = false;  // the soak was long enough to compare averages as well
    std::string error;          // empty when every figure stayed flat; else the figure that grew
};

// Frames that warm up in a soak of `frames` frames.
int64_t soakWarmFrames(int64_t frames, double warmShare);
// The bound a figure may rise by above its warm-up high, given how far it swung then.
int64_t soakAllowance(int64_t warmHigh, int64_t warmSwing, bool memory);
// The bound the average of the last quarter of the samples may rise by above the first's.
double soakTrendAllowance(double firstMean, bool memory);

// Plays, samples and checks; prints one JSON line per sample and a closing summary to `out`.
SoakReport runSoak(const SoakOptions& options, std::ostream& out);

}  // namespace frontend
