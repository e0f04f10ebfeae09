// The options of `play` that decide what a launch plays and prints: a fresh farm each launch
// unless a seed is given (a script keeps its repeatable one), the frame-rate cap and the event
// stream on request.
#include "frontend/WindowApp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

frontend::WindowOptions parsed(const std::vector<std::string>& args) {
    frontend::WindowOptions o;
    EXPECT_EQ(frontend::parseWindowOptions(args, o), "");
    return o;
}

TEST(WindowOptionsTest, EachLaunchPlaysAFreshFarmUnlessASeedIsGivenOrAScriptDrives) {
    std::set<uint64_t> seeds;
    for (int i = 0; i < 4; ++i) {
        auto o = parsed({"--settings", "/nonexistent/s.json"});
        EXPECT_FALSE(o.seedGiven);
        EXPECT_GE(o.sim.seed, 1u);
        seeds.insert(o.sim.seed);
    }
    EXPECT_GT(seeds.size(), 1u);
    EXPECT_GT(parsed({"--bot"}).sim.seed, 0u);
    auto given = parsed({"--seed", "7"});
    EXPECT_TRUE(given.seedGiven);
    EXPECT_EQ(given.sim.seed, 7u);
    EXPECT_EQ(parsed({"--script", "x.sim"}).sim.seed, 1u);
}

TEST(WindowOptionsTest, TheFrameRateCapIsAWholeNumberOfFramesASecondAndEventsAreAskedFor) {
    EXPECT_EQ(parsed({"--max-fps", "30"}).maxFps, 30);
    EXPECT_EQ(parsed({}).maxFps, 0);
    EXPECT_TRUE(parsed({"--events"}).events);
    EXPECT_FALSE(parsed({}).events);
    for (const char* bad : {"0", "1001", "thirty", "30.5", ""}) {
        frontend::WindowOptions o;
        EXPECT_EQ(frontend::parseWindowOptions({"--max-fps", bad}, o),
                  "--max-fps needs a whole number from 1 to 1000")
            << bad;
    }
    frontend::WindowOptions o;
    EXPECT_NE(frontend::parseWindowOptions({"--max-fps"}, o), "");
}

}  // namespace
