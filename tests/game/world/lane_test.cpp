/*
 * Follows a lane through its delayed calls, which the tests identify by name. Init polls with
 * CheckNeedToInit until the player is near, DelayStart follows, and then SpawnAndContinue makes
 * runners while CancelSpawnChecker watches for the player having passed. Each test puts the player
 * and the lane in place, calls Init, lets simulated time run and reads the pending calls and the
 * objects tagged Car. After Init the first proximity check comes within 0.15 s, the start at 0.2 s
 * and the first steady runner at 0.7 s, and many of the waits are cut to fall between these
 * points.
 */
#include "RunnerCatalogue.h"
#include "WorldScene.h"

#include "game/world/CarFactory.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Object;
using platform::Vec3;
using testing_support::RunnerCatalogue;
using testing_support::WorldScene;

namespace {

using Kind = game::GameAssets::CharacterEnum;

// Members are destroyed in reverse order, so the catalogue, whose destructor resets the scene's
// assets, goes while the world still exists.
struct LaneScene {
    WorldScene w{1, 11};
    RunnerCatalogue catalogue;
    Object& player;
    game::CarFactory& lane;

    // With the default values a runner covers 10 * 2 = 20 units per respawn time, too far for a
    // pre-placed one, so tests that keep them see steady runners only.
    LaneScene(Vec3 lanePos, float playerX, float speed = 10.f, float respawn = 2.f)
        : catalogue(w.scene, speed, respawn),
          player(w.scene.createObject("Player")),
          lane(w.scene.createObject("Lane").addComponent<game::CarFactory>()) {
        player.setTag("Player");
        player.transform().setPosition({playerX, 0.f, 0.f});
        w.data.Player = &player;
        lane.transform().setPosition(lanePos);
        w.frames(1);  // the lane draws its kind
    }
    size_t runners() const { return w.scene.countWithTag("Car"); }
};

TEST(LaneTest, StartsWhenThePlayerIsExactlyTwentyTwoUnitsAway) {
    struct Case {
        float laneX;
        bool starts;
    };
    // The limit of 22 is inclusive, and a lane 3 units behind the player starts as well.
    for (Case c : {Case{22.f, true}, Case{22.5f, false}, Case{-3.f, true}}) {
        SCOPED_TRACE(c.laneX);
        LaneScene s({c.laneX, 0.f, -5.f}, 0.f);
        s.lane.Init();
        s.w.seconds(0.15f);  // the first proximity check has run
        EXPECT_EQ(s.lane.isInvoking("DelayStart"), c.starts);
        EXPECT_EQ(s.lane.isInvoking("CheckNeedToInit"), !c.starts);
        s.w.seconds(0.1f);
        EXPECT_EQ(s.lane.isInvoking("SpawnAndContinue"), c.starts);
    }
}

TEST(LaneTest, WaitingLaneStartsOnceThePlayerComesNear) {
    LaneScene s({30.f, 0.f, -5.f}, 0.f);
    s.lane.Init();
    s.w.seconds(3.f);
    EXPECT_EQ(s.runners(), 0u);
    // This leaves 30 - 8 = 22 units, just within reach.
    s.player.transform().setPosition({8.f, 0.f, 0.f});
    s.w.seconds(2.5f);  // one full poll period (at most 2.133 s) and the start
    EXPECT_TRUE(s.lane.isInvoking("SpawnAndContinue"));
}

TEST(LaneTest, StopsOnlyWhenThePlayerIsStrictlyMoreThanFourPast) {
    LaneScene s({10.f, 0.f, -5.f}, 14.f);  // exactly 4 past: not a stop
    s.lane.Init();
    s.w.seconds(0.3f);
    // Calling the check directly saves waiting for its period. It returns whether it stopped the
    // lane, and a stop cancels every pending call, as the unnamed isInvoking() shows further down.
    EXPECT_FALSE(s.lane.CancelSpawnChecker());
    EXPECT_TRUE(s.lane.isInvoking("SpawnAndContinue"));
    s.player.transform().setPosition({14.01f, 0.f, 0.f});
    EXPECT_TRUE(s.lane.CancelSpawnChecker());
    EXPECT_FALSE(s.lane.isInvoking());
    size_t before = s.runners();
    s.w.seconds(10.f);
    EXPECT_EQ(s.runners(), before);
}

TEST(LaneTest, RunningLaneStopsByItsOwnCheckAfterThePlayerPasses) {
    LaneScene s({10.f, 0.f, -5.f}, 0.f);
    s.lane.Init();
    s.w.seconds(1.f);
    s.player.transform().setPosition({20.f, 0.f, 0.f});
    s.w.seconds(7.f + 2.6f);  // first stop check after 7 s, then one period at most
    EXPECT_FALSE(s.lane.isInvoking());
}

TEST(LaneTest, LaneArmedWithThePlayerAlreadyPastMakesNoRunnerAtAll) {
    // The player is 4.5 past the lane, beyond the limit of 4, yet the proximity check still lets
    // it through. The stop rule therefore has to hold at the start too, before a pre-placed or a
    // steady runner is made.
    LaneScene s({10.f, 0.f, 5.f}, 14.5f, 1.f, 1.f);  // a pre-placed runner would come
    s.lane.Init();
    s.w.seconds(0.15f);
    EXPECT_TRUE(s.lane.isInvoking("DelayStart"));  // proximity passes
    s.w.seconds(5.f);
    EXPECT_EQ(s.runners(), 0u);
    EXPECT_FALSE(s.lane.isInvoking());
}

TEST(LaneTest, PrePlacedRunnerOnlyWithinTenUnitsDownTheLane) {
    struct Case {
        float speed, respawn, laneZ;
        bool prePlaced;
    };
    // A pre-placed runner stands speed * respawn plus a random 0.2 to 2.555 down the lane, and is
    // made only within 10 units. The products are chosen so that the draw cannot change the
    // answer: 3.5 * 2 = 7 gives at most 9.555, while 5 * 2 = 10 gives at least 10.2.
    for (Case c : {Case{1.f, 1.f, -5.f, true}, Case{1.f, 1.f, 5.f, true}, Case{5.f, 2.f, -5.f, false},
                   Case{4.f, 2.5f, 5.f, false}, Case{3.5f, 2.f, 5.f, true}}) {
        SCOPED_TRACE(c.speed * c.respawn);
        LaneScene s({3.f, 0.f, c.laneZ}, 0.f, c.speed, c.respawn);
        s.lane.Init();
        s.w.seconds(0.25f);  // started (at 0.2 s), before the first steady runner (0.7 s)
        ASSERT_TRUE(s.lane.isInvoking("SpawnAndContinue"));
        auto cars = s.w.scene.findWithTag("Car");
        ASSERT_EQ(cars.size(), c.prePlaced ? 1u : 0u);
        if (c.prePlaced) {
            // Down the lane in its direction of travel: toward -z from the left edge, +z from the right.
            const float offset = cars[0]->transform().position().z - c.laneZ;
            const float base = c.speed * c.respawn;
            EXPECT_GE(std::abs(offset), base + 0.2f - 1e-4f);
            EXPECT_LE(std::abs(offset), base + 2.555f + 1e-4f);
            EXPECT_EQ(offset<0.f, c.laneZ> 0.f);
        }
        s.w.seconds(0.5f);
        EXPECT_EQ(s.runners(), c.prePlaced ? 2u : 1u);  // the first steady runner 0.5 s after the start
    }
}

TEST(LaneTest, RunnersFaceAndTravelAcrossTheStripFromTheirEdge) {
    struct Case {
        float laneZ;
        float yaw;
        bool toLeft;
    };
    // A lane at z = 0 counts as the right side, like one at -6: its runners go toward +z with no
    // turn.
    for (Case c : {Case{0.f, 0.f, true}, Case{-6.f, 0.f, true}, Case{6.f, 180.f, false}}) {
        SCOPED_TRACE(c.laneZ);
        LaneScene s({3.f, 0.f, c.laneZ}, 0.f, 6.f, 3.f);  // 18 + delay: no pre-placed runner
        s.lane.Init();
        s.w.seconds(0.72f);
        auto cars = s.w.scene.findWithTag("Car");
        ASSERT_EQ(cars.size(), 1u);
        Object& car = *cars[0];
        // The absolute value accepts a half turn reported as either 180 or -180.
        EXPECT_NEAR(std::abs(car.transform().localEulerAngles().y), c.yaw, 1e-3f);
        auto* move = car.getComponent<game::CarMovement>();
        EXPECT_EQ(move->IsToLeft, c.toLeft);
        EXPECT_EQ(move->Speed, 6.f);
        EXPECT_EQ(car.getComponent<game::CarViewSpawner>()->SpawnType.get(),
                  s.catalogue.models[static_cast<int>(s.lane.SpawnType)]);
        EXPECT_EQ(s.lane.isLeftSide, c.laneZ > 0.f);
        const float z0 = car.transform().position().z;
        s.w.frames(6);
        // Six frames make 0.1 s, so a runner at speed 6 moves 0.6 units.
        EXPECT_NEAR(car.transform().position().z - z0, (c.toLeft ? 1.f : -1.f) * 6.f * 0.1f, 1e-4f);
        EXPECT_EQ(car.transform().position().x, 3.f);
    }
}

TEST(LaneTest, SteadyRunnersComeEveryRespawnTimeToOneSecondMore) {
    LaneScene s({3.f, 0.f, -5.f}, 0.f, 6.f, 2.f);  // no pre-placed runner
    s.lane.Init();
    const double armed = s.w.scene.time();
    // The first runner 0.7 s after arming, each later one 2 to 3 s after the one before.
    auto runUntil = [&](double t) {
        while (s.w.scene.time() < armed + t) s.w.frames(1);
    };
    // Time moves in whole frames, so each check stands 0.02 to 0.04 s to one side of the moment it
    // tests.
    runUntil(0.68);
    EXPECT_EQ(s.runners(), 0u);
    runUntil(0.74);
    EXPECT_EQ(s.runners(), 1u);
    runUntil(0.7 + 2.0 - 0.04);
    EXPECT_EQ(s.runners(), 1u);
    // Three gaps lie between the first and the fourth runner: 0.7 + 3 * 2 = 6.7 s at the earliest
    // and 0.7 + 3 * 3 = 9.7 s at the latest.
    runUntil(0.7 + 6.0 - 0.04);  // the fourth comes no earlier than 6.7 s
    EXPECT_LE(s.runners(), 3u);
    runUntil(0.7 + 9.0 + 0.04);  // and no later than 9.7 s
    EXPECT_GE(s.runners(), 4u);
}

TEST(LaneTest, RearmingCancelsTheRunningLaneAndKeepsItsKind) {
    LaneScene s({3.f, 0.f, -5.f}, 0.f);
    const Kind kind = s.lane.SpawnType;
    s.lane.Init();
    s.w.seconds(1.f);
    ASSERT_TRUE(s.lane.isInvoking("SpawnAndContinue"));
    // Without this move the lane would start again after Init, and new runners could not be told
    // from those of a call that was left running.
    s.player.transform().setPosition({-100.f, 0.f, 0.f});  // out of reach
    s.lane.Init();
    EXPECT_FALSE(s.lane.isInvoking("SpawnAndContinue"));
    EXPECT_FALSE(s.lane.isInvoking("CancelSpawnChecker"));
    EXPECT_TRUE(s.lane.isInvoking("CheckNeedToInit"));
    size_t before = s.runners();
    s.w.seconds(5.f);
    EXPECT_EQ(s.runners(), before);
    EXPECT_EQ(s.lane.SpawnType, kind);
}

TEST(LaneTest, WithoutAPlayerLanesNeitherStartNorStop) {
    LaneScene s({3.f, 0.f, -5.f}, 0.f);
    s.lane.Init();
    s.w.seconds(1.f);
    s.w.scene.destroy(s.player);
    EXPECT_FALSE(s.lane.CancelSpawnChecker());
    // Long enough to include the lane's own first stop check, which comes 7 s after the start;
    // with no player it must leave the lane running.
    s.w.seconds(12.f);
    EXPECT_TRUE(s.lane.isInvoking("SpawnAndContinue"));

    LaneScene idle({3.f, 0.f, -5.f}, 0.f);
    idle.w.data.Player = nullptr;
    idle.lane.Init();
    idle.w.seconds(5.f);
    EXPECT_TRUE(idle.lane.isInvoking("CheckNeedToInit"));
    EXPECT_EQ(idle.runners(), 0u);
}

TEST(LaneTest, KindWithoutRunnerDataKeepsTheLaneSilent) {
    LaneScene s({3.f, 0.f, -5.f}, 0.f);
    game::GameAssets::i(s.w.scene)->characterArray.clear();  // the map is built from the list on first use
    platform::LogCapture log;
    s.lane.Init();
    s.w.seconds(3.f);
    // The lane gives up instead of polling on: after the missing data is logged, no call is
    // pending.
    EXPECT_FALSE(s.lane.isInvoking());
    EXPECT_EQ(s.runners(), 0u);
    EXPECT_TRUE(log.contains("no runner data for kind"));
}

TEST(LaneTest, KindIsDrawnUniformlyOverAllSixReplacingTheSceneValue) {
    WorldScene w{1, 5};
    int seen[6] = {};
    for (int i = 0; i < 600; ++i) {
        Object& o = w.scene.createObject("Lane");
        auto& lane = o.addComponent<game::CarFactory>();
        // A lane that kept this value would put all 600 counts on Goat.
        lane.SpawnType = Kind::Goat;
        EXPECT_EQ(lane.CharArr, (std::array<Kind, 6>{Kind::Pig, Kind::Sheep, Kind::Horse, Kind::Alpaca,
                                                     Kind::Cow, Kind::Goat}));
        // The kind is drawn in the lane's first frame, so it can be read only after this.
        w.frames(1);
        ++seen[static_cast<int>(lane.SpawnType)];
        w.scene.destroy(o);
    }
    // Each kind is expected 600 / 6 = 100 times. The margin of 40 is more than four standard
    // deviations (about 9), and the fixed seed makes the result repeatable.
    for (int n : seen) {
        EXPECT_GT(n, 60);
        EXPECT_LT(n, 140);
    }
}

}  // namespace
