// The shipped game, played by the autopilot in the simulator, allocates nothing on the heap in its
// steady frames: frames that create and destroy no object or component, once a first run has
// passed. Objects that wait in pools, and objects made for a run, make their room when they are
// made, not when they first play. Its own program: it counts every allocation of the process.
#include "frontend/Autopilot.h"
#include "frontend/Simulator.h"
#include "platform/core/Scene.h"
#include "support/AllocCounter.h"
#include "support/LiveSet.h"

#include <gtest/gtest.h>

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
    std::vector<uint64_t> before, after;
    before.reserve(1 << 14);
    after.reserve(1 << 14);
    uint64_t allocsBefore = 0, steadyFrames = 0, allocs = 0;
    std::ostringstream where;
    auto count = [&] {
        sim.setFrameHooks(
            [&] {
                bench_support::snapshotLive(sim.scene(), before);
                allocsBefore = bench_support::allocationCount();
            },
            [&](double) {
                const uint64_t made = bench_support::allocationCount() - allocsBefore;
                // A steady frame: nothing made or destroyed in it.
                bench_support::snapshotLive(sim.scene(), after);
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
