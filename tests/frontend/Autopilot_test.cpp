// The autopilot on the shipped game: a dead end it can leave only by hopping back and along the
// row behind, which a person sees at a glance, must not hold it until the run is cut off.
#include "frontend/Autopilot.h"
#include "platform/physics/Collider.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

namespace {

TEST(AutopilotTest, LeavesADeadEndBackwardsAndAlongTheRowBehind) {
    testing_support::ShippedGame game(testing_support::shippedOptions(1, frontend::HostMode::Standalone));
    ASSERT_TRUE(game.started) << game.error;
    frontend::Simulator& sim = game.sim;
    {
        // The run starts at (0, 0) on open grass. Walls across the row ahead but for its far left
        // cell, and beside the start on the left: straight on and left are shut, and the way on
        // leads back a row, along it to the band's edge and up.
        auto wall = [&](int x, int z) {
            platform::Object& o = sim.scene().createObject("Wall");
            o.transform().setPosition({static_cast<float>(x), 0.f, static_cast<float>(z)});
            o.addComponent<platform::BoxCollider>().setSize({0.8f, 2.f, 0.8f});
        };
        for (int z = -4; z <= 3; ++z) wall(1, z);
        wall(0, 1);
    }
    frontend::Autopilot bot(sim);
    frontend::Autopilot::RunResult run;
    ASSERT_TRUE(bot.playRun(1, run));
    EXPECT_GT(run.rows, 1);
    EXPECT_NE(run.death, "none") << "the run was cut off after " << run.seconds << " s at row " << run.rows;
}

}  // namespace
