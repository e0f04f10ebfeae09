// The shipped game, played by the autopilot in the simulator, allocates nothing on the heap in its
// steady frames: frames that create and destroy no object or component, once a first run has
// passed. Objects that wait in pools, and objects made for a run, make their room when they are
// made, not when they first play. Its own program: it counts every allocation of the process.
#include "frontend/Autopilot.h"
#include "frontend/Simulator.h"
#include "platform/core/Scene.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

TEST(SteadyFrames, AllocateNothingOnceAFirstRunHasPassed) {
    frontend::SimOptions options;
    options.seed = 7;
    options.bot = true;
    options.quiet = true;
    options.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
    std::ostringstream out;
    frontend::Simulator sim(options, out);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    // A frame makes or destroys something exactly when the set of live objects and components
    // differs before and after it (liveness handles are never reused by a later object).
    auto snapshot = [&](std::vector<uint64_t>& into) {
        into.clear();
        auto key = [](platform::LiveHandle h) { return (uint64_t{h.slot} << 32) | h.generation; };
        sim.scene().forEachObject([&](platform::Object& o) {
            into.push_back(key(o.liveHandle()));
            for (const auto& c : o.components())
                if (!c->destroyed()) into.push_back(key(c->liveHandle()));
        });
        std::sort(into.begin(), into.end());
    };
    std::vector<uint64_t> before, after;
    before.reserve(1 << 14);
    after.reserve(1 << 14);
    uint64_t allocsBefore = 0, steadyFrames = 0, allocs = 0;
    std::ostringstream where;
    auto count = [&] {
        sim.setFrameHooks(
            [&] {
                snapshot(before);
                allocsBefore = bench_support::allocationCount();
            },
            [&](double) {
                const uint64_t made = bench_support::allocationCount() - allocsBefore;
                snapshot(after);
                if (after != before) return;
                ++steadyFrames;
                if (made == 0) return;
                allocs += made;
                where << " frame " << sim.scene().frameCount() << ": " << made << ";";
            });
        return true;
    };
    // The first run warms up; frames are counted from the retry after it.
    frontend::Autopilot bot(sim);
    ASSERT_EQ(bot.play(3, count), 3);
    sim.setFrameHooks({}, {});
    EXPECT_GT(steadyFrames, 3000u);  // most frames of a run spawn and destroy nothing
    EXPECT_EQ(allocs, 0u) << "allocations in steady frames:" << where.str();
}

}  // namespace
