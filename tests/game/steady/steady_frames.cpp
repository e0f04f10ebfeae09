// The shipped game, played by the autopilot in the simulator, allocates nothing on the heap in its
// steady frames: frames that create and destroy no object or component, from its first second on.
// Objects that wait in pools, and objects made for a run, make their room when they are made, not
// when they first play; the settings keys written during play have their room made as the game
// loads. Its own program: it counts every allocation of the process.
#include "frontend/Autopilot.h"
#include "support/AllocCounter.h"
#include "support/LiveSet.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames before the loop is steady: buffers kept between frames reach their size, and every kind
// of component has run once. The first run's later frames count, and with them the first writes of
// what the game saves as it plays (the refill time once the first life is used, the chain record).
constexpr uint64_t kWarmUpFrames = 60;

TEST(SteadyFrames, AllocateNothingFromTheFirstSecondOn) {
    frontend::SimOptions options = testing_support::shippedOptions(7);
    options.bot = true;
    testing_support::ShippedGame game(options);
    ASSERT_TRUE(game.started) << game.error;
    frontend::Simulator& sim = game.sim;
    std::vector<uint64_t> before, after;
    before.reserve(1 << 14);
    after.reserve(1 << 14);
    uint64_t allocsBefore = 0, steadyFrames = 0, allocs = 0;
    std::ostringstream where;
    sim.setFrameHooks(
        [&] {
            bench_support::snapshotLive(sim.scene(), before);
            allocsBefore = bench_support::allocationCount();
        },
        [&](double) {
            const uint64_t made = bench_support::allocationCount() - allocsBefore;
            // A steady frame: nothing made or destroyed in it.
            bench_support::snapshotLive(sim.scene(), after);
            if (after != before || sim.scene().frameCount() <= kWarmUpFrames) return;
            ++steadyFrames;
            if (made == 0) return;
            allocs += made;
            where << " frame " << sim.scene().frameCount() << ": " << made << ";";
        });
    frontend::Autopilot bot(sim);
    ASSERT_EQ(bot.play(3), 3);
    sim.setFrameHooks({}, {});
    EXPECT_GT(steadyFrames, 3000u);  // most frames of a run spawn and destroy nothing
    EXPECT_EQ(allocs, 0u) << "allocations in steady frames:" << where.str();
}

}  // namespace
