/*
 * Checks grid hopping, hop events, the distance record and the sideways limits on small hand-built
 * scenes. The fixture connects a PlayerMovement to a probe by feeding JSON through the component's
 * own field descriptions; a test then places the player, gives a command and steps frames until
 * the hop is over. Outcomes are read from two sides: the player's position, and the probe's list
 * of events with the cell each was raised on. The record and limit tests build a scene of their
 * own without the fixture.
 */
#include "game/player/PlayerMoveListener.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PositionLimit.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <vector>

using namespace platform;
using game::PlayerMovement;

namespace {

// Notes each hop event with where the player stood when it was raised.
class HopProbe : public Component {
  public:
    // The kind name and the op names are the strings that the listener JSON refers to, so renaming
    // one here means changing the listeners too.
    static void bind(KindBuilder<HopProbe>& k) {
        k.name("MovementTestProbe");
        k.op<&HopProbe::Walk>("Walk");
        k.op<&HopProbe::Water>("Water");
        k.op<&HopProbe::Far>("Far");
    }
    void Walk() { seen.push_back("walk@" + at()); }
    void Water() { seen.push_back("water@" + at()); }
    void Far(float v) { farValues.push_back(v); }
    // The casts drop the fraction toward zero and y is left out, so a player at (0, 0.5, 0) reads
    // as "0,0". An event's text therefore shows the cell the hop leaves, not the one it will
    // reach.
    std::string at() const {
        Vec3 p = watched->transform().position();
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.z));
    }
    // Must be set before Walk or Water is raised, since at() follows it. Far does not use it,
    // which is why the record test leaves it null.
    Object* watched = nullptr;
    std::vector<std::string> seen;
    std::vector<float> farValues;
};

// Sets fields the way scene data does, with listener targets resolved to one component.
struct FieldSetter : LoadContext {
    // Handed back for every component reference whatever the JSON says, so the "probe" target in a
    // listener is never looked up by name.
    Component* target = nullptr;
    Object* resolveObject(const nlohmann::json&) override { return nullptr; }
    Component* resolveComponent(const nlohmann::json&, const KindInfo&) override { return target; }
    // A problem reported while a field is being read becomes a test failure instead of passing
    // unnoticed.
    void error(const std::string& problem) override { ADD_FAILURE() << problem; }
    void push(const std::string&) override {}
    void pop() override {}

    // The ASSERT leaves only this function: an unknown field name marks the test as failed, but
    // the caller carries on with its next line.
    void set(Component& c, const char* field, const nlohmann::json& value) {
        const FieldInfo* f = c.kind().findField(field);
        ASSERT_NE(f, nullptr) << field;
        EXPECT_TRUE(f->fromJson(c, value, *this)) << field;
    }
};

// Builds a listener list with a single entry, in the shape the handler fields read from scene
// data. It passes no event argument, unlike the listener in the record test.
nlohmann::json listener(const char* op) {
    return {{{"target", "probe"}, {"kind", "MovementTestProbe"}, {"op", op}}};
}

struct MovementTest : ::testing::Test {
    // Declared first because the references below are initialized from its scene, in the order
    // they are written.
    testing_support::GameScene g;
    Object& camera = g.scene.createObject("Main Camera");
    Object& player = g.scene.createObject("Player");
    PlayerMovement& move = player.addComponent<PlayerMovement>();
    HopProbe& probe = g.scene.createObject("probe").addComponent<HopProbe>();

    MovementTest() {
        camera.setTag("MainCamera");
        camera.transform().setLocalPosition({-5, 9, 0});  // backward limit trunc(-2) = -2
        player.setTag("Player");
        player.addComponent<BoxCollider>();
        player.addComponent<Rigidbody>();
        probe.watched = &player;
        FieldSetter s;
        s.target = &probe;
        s.set(move, "MoveZLimit", 4);
        s.set(move, "WalkHandler", listener("Walk"));
        s.set(move, "WalkToWaterHandler", listener("Water"));
        g.frames(1);
    }
    // Changes the band on the live component between cases, through the same field path the
    // constructor uses.
    void setBand(int limit) {
        FieldSetter s;
        s.set(move, "MoveZLimit", limit);
    }
    void place(Vec3 p) { player.transform().setLocalPosition(p); }
    Vec3 pos() const { return player.transform().position(); }
    // One command, then enough frames for a hop to finish.
    Vec3 hop(void (PlayerMovement::*cmd)()) {
        (move.*cmd)();
        // A hop ends on its sixth frame, so the returned position is final. A refused command
        // simply gives back the place the player already had.
        g.frames(6);
        return pos();
    }
    // The tag also serves as the object's name. The collider is solid unless trigger is passed,
    // and it sits on the default layer until a test moves it.
    Object& block(const char* tag, Vec3 at, bool trigger = false) {
        Object& o = g.scene.createObject(tag);
        o.setTag(tag);
        o.transform().setLocalPosition(at);
        o.addComponent<BoxCollider>().isTrigger = trigger;
        return o;
    }
};

// Left adds 1 to z and right takes 1 away, and the landing cell is what gets compared with the
// limit. With limit 2, a left hop from 2 would land on 3 and is refused, while one from 1 lands on
// 2 and is accepted. Limit 0 pins the player to lane 0.
TEST_F(MovementTest, TheBandIsInclusiveAtItsEdges) {
    struct Case {
        int limit;
        float z;
        void (PlayerMovement::*cmd)();
        float expectZ;
    } cases[] = {
        {2, 2.f, &PlayerMovement::CommandMoveLeft, 2.f},    {2, 2.f, &PlayerMovement::CommandMoveRight, 1.f},
        {2, -2.f, &PlayerMovement::CommandMoveRight, -2.f}, {2, -2.f, &PlayerMovement::CommandMoveLeft, -1.f},
        {2, 1.f, &PlayerMovement::CommandMoveLeft, 2.f},    {0, 0.f, &PlayerMovement::CommandMoveLeft, 0.f},
        {0, 0.f, &PlayerMovement::CommandMoveRight, 0.f},
    };
    for (const Case& c : cases) {
        setBand(c.limit);
        place({0, 0, c.z});
        EXPECT_EQ(hop(c.cmd).z, c.expectZ) << "limit " << c.limit << " from z " << c.z;
    }
    // Only accepted hops were announced.
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"walk@0,2", "walk@0,-2", "walk@0,1"}));
}

TEST_F(MovementTest, BackwardHopsStopAtTheCameraPlusThree) {
    struct Case {
        float cameraX;
        int limit;
        float fromX;
        float expectX;
    } cases[] = {
        {-1.5f, 1, 2.f, 1.f},    // trunc(1.5) = 1: landing on 1 is allowed
        {-1.5f, 1, 1.f, 1.f},    // 0 < 1: refused
        {-4.5f, -1, 0.f, -1.f},  // trunc(-1.5) = -1
        {-4.5f, -1, -1.f, -1.f},
    };
    // The negative rows tell truncation from rounding down. Camera -4.5 gives -1.5, which
    // truncates to -1, so the hop from -1 to -2 is refused; rounding down would give -2 and let it
    // through.
    for (const Case& c : cases) {
        camera.transform().setLocalPosition({c.cameraX, 9, 0});
        EXPECT_EQ(move.MoveXLimit(), c.limit);
        place({c.fromX, 0, 0});
        EXPECT_EQ(hop(&PlayerMovement::CommandMoveDown).x, c.expectX) << "camera " << c.cameraX;
    }
    camera.transform().setLocalPosition({50, 9, 0});  // far ahead: forward is never limited
    place({0, 0, 0});
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveUP).x, 1.f);
}

TEST_F(MovementTest, WithoutAMainCameraABackwardHopIsRefusedAndLogged) {
    LogCapture log;
    // Retagging is enough to hide the camera from the lookup; the object itself stays in the
    // scene.
    camera.setTag("Untagged");
    place({3, 0, 0});
    EXPECT_TRUE(g.scene.guard(&move, "CommandMoveDown", [&] { move.CommandMoveDown(); }))
        << "the refusal is the command's own answer, not a failure the engine catches";
    g.frames(6);
    EXPECT_EQ(pos().x, 3.f);
    // With the largest integer as the limit no landing cell can reach it, so the ordinary
    // comparison refuses each backward hop without a special case.
    EXPECT_EQ(move.MoveXLimit(), std::numeric_limits<int32_t>::max());
    // The count is taken after both the command and the direct MoveXLimit call, so the two
    // together may log just one line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("no main camera"), std::string::npos) << log.lines()[0];
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveUP).x, 4.f) << "other hops still work";
}

TEST_F(MovementTest, ATreeAheadBlocksWhileChestsWaterAndIgnoredLayersDoNot) {
    block("Tree", {1, 0, 0});
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveUP), Vec3(0, 0, 0));
    EXPECT_TRUE(probe.seen.empty()) << "a refused hop raises nothing";

    block("Treasure", {0, 0, 1}, true);
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveLeft), Vec3(0, 0, 1));
    EXPECT_FALSE(move.InToWater);

    // This fence is solid, so its layer is the only thing that lets the hop pass. The landing cell
    // -1 is also within the backward limit of -2, so the camera does not interfere.
    block("Fence", {-1, 0, 1}).setLayer(PhysicsWorld::kIgnoreRaycastLayer);
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveDown), Vec3(-1, 0, 1));
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"walk@0,0", "walk@0,1"}));
}

TEST_F(MovementTest, WaterIsEnteredOnceAndChangesEveryLaterHopEvent) {
    // The water is a trigger one cell ahead. The first event already reads "water@0,0", so the
    // landing cell is examined before the event is raised and before the player moves.
    block("Water", {1, 0, 0}, true);
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveUP), Vec3(1, 0, 0));
    EXPECT_TRUE(move.InToWater);
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveUP), Vec3(2, 0, 0));  // dry ground, still "in water"
    EXPECT_TRUE(move.InToWater);
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"water@0,0", "water@1,0"}));
}

TEST_F(MovementTest, AHopLastsSixFramesOfASixtiethAndEndsExactlyOnItsCell) {
    place({0.f, 0.5f, 0.f});  // spawned half a unit up: the hop snaps it to the ground
    move.CommandMoveUP();
    ASSERT_EQ(probe.seen, std::vector<std::string>{"walk@0,0"}) << "raised before the first step";
    for (int frame = 1; frame <= 5; ++frame) {
        g.frames(1);
        EXPECT_TRUE(move.MoveLerp->isLerping());
        // The hop is linear: after frame 3 of 6 the player stands at x 0.5.
        EXPECT_NEAR(pos().x, frame / 6.f, 1e-5) << frame;
        // Sent on each of the five frames in flight. A queued or accepted command would show up as
        // a z other than 0 or as a second event.
        move.CommandMoveLeft();  // dropped, not queued
    }
    g.frames(1);
    EXPECT_EQ(pos(), Vec3(1, 0, 0));  // exact, not nearly
    EXPECT_FALSE(move.MoveLerp->isLerping());
    // Extra frames show that a finished hop neither drifts nor starts again.
    g.frames(3);
    EXPECT_EQ(pos(), Vec3(1, 0, 0));
    EXPECT_EQ(probe.seen.size(), 1u);
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveLeft), Vec3(1, 0, 1));
}

TEST_F(MovementTest, AFractionalStartIsSnappedTowardZero) {
    // The x of 2.6 becomes 2, where rounding to the nearest cell would give 3.
    place({2.6f, 0.f, -0.4f});
    EXPECT_EQ(hop(&PlayerMovement::CommandMoveRight), Vec3(2, 0, -1));  // trunc(-1.4) = -1
}

TEST_F(MovementTest, ChangeRotationTurnsTheAnimalAboutY) {
    move.ChangeRotation(90.f);
    Vec3 e = player.transform().eulerAngles();
    EXPECT_NEAR(e.y, 90.f, 1e-3);
    EXPECT_NEAR(e.x, 0.f, 1e-3);
}

TEST(PlayerMoveListenerTest, TheRecordOnlyGrowsAndIsAnnouncedEveryTime) {
    testing_support::GameScene g;
    Object& player = g.scene.createObject("Player");
    auto& listen = player.addComponent<game::PlayerMoveListener>();
    auto& probe = g.scene.createObject("probe").addComponent<HopProbe>();
    FieldSetter s;
    s.target = &probe;
    s.set(listen, "OnFarValueChangedHandler",
          {{{"target", "probe"}, {"kind", "MovementTestProbe"}, {"op", "Far"}, {"eventArg", true}}});
    // The record starts at 7. Standing at 7 announces 7, 8 raises it to 8, 5 leaves it at 8, and
    // 8.9 is cut to 8, so four refreshes give four announcements but only one change.
    g.data.HowFar = 7;
    for (float x : {7.f, 8.f, 5.f, 8.9f}) {
        player.transform().setLocalPosition({x, 0, 0});
        listen.RefreshFarRecord();
    }
    EXPECT_EQ(probe.farValues, (std::vector<float>{7.f, 8.f, 8.f, 8.f}));
    EXPECT_EQ(g.data.HowFar, 8);
}

// Each edge lies one unit beyond its limit, so with both limits at 5 the runner lives while z is
// at least -6 and below 6.
TEST(PositionLimitTest, TheLeftEdgeIsOutsideAndTheRightEdgeInside) {
    struct Case {
        float z;
        bool survives;
    } cases[] = {{6.f, false}, {5.99f, true}, {-6.f, true}, {-6.01f, false}, {0.f, true}};
    for (const Case& c : cases) {
        testing_support::GameScene g;
        Object& runner = g.scene.createObject("runner");
        auto& limit = runner.addComponent<game::PositionLimit>();
        limit.LeftLimit = 5.f;
        limit.RightLimit = 5.f;
        runner.transform().setLocalPosition({0, 0, c.z});
        // The reference turns empty once the runner is destroyed, so it can be tested after the
        // frames where a plain pointer could not.
        Ref<Object> alive(&runner);
        g.frames(2);
        EXPECT_EQ(bool(alive), c.survives) << "z " << c.z;
    }
}

// Limits left at zero still allow one unit: -1 survives and 1 does not. The surviving position is
// tried first because the same runner is used for both.
TEST(PositionLimitTest, UnsetLimitsKeepTheBandFromMinusOneToOne) {
    testing_support::GameScene g;
    Object& runner = g.scene.createObject("runner");
    runner.addComponent<game::PositionLimit>();
    Ref<Object> alive(&runner);
    runner.transform().setLocalPosition({0, 0, -1.f});
    g.frames(1);
    EXPECT_TRUE(alive);
    runner.transform().setLocalPosition({0, 0, 1.f});
    g.frames(1);
    EXPECT_FALSE(alive);
}

}  // namespace
