/*
 * Checks how the camera follows the player along the run. OnStart places the camera and adds a
 * follow step to each frame, and that step moves it part of the way toward a target. The target
 * takes its x from the record in HowFar and its z from the player, so most tests put the camera at
 * a known spot, run frames of a chosen length and compare positions worked out by hand.
 */
#include "game/player/CameraMovement.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace platform;
using game::CameraMovement;

namespace {

// Enough for plain numbers, which need no object or component lookup; a loading problem still
// fails the test.
struct NoRefs : LoadContext {
    Object* resolveObject(const nlohmann::json&) override { return nullptr; }
    Component* resolveComponent(const nlohmann::json&, const KindInfo&) override { return nullptr; }
    void error(const std::string& problem) override { ADD_FAILURE() << problem; }
    void push(const std::string&) override {}
    void pop() override {}
};

void setField(Component& c, const char* field, float v) {
    NoRefs ctx;
    const FieldInfo* f = c.kind().findField(field);
    ASSERT_NE(f, nullptr) << field;
    EXPECT_TRUE(f->fromJson(c, v, ctx));
}

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// The example set-up: offset -3, height 8, side offset -4; the far record at 10.
struct CameraTest : ::testing::Test {
    testing_support::GameScene g;
    Object& cameraObject = g.scene.createObject("Main Camera");
    CameraMovement& cam = cameraObject.addComponent<CameraMovement>();
    Object& player = g.scene.createObject("Player");

    CameraTest() {
        cameraObject.setTag("MainCamera");
        setField(cam, "XOffSet", -3.f);
        setField(cam, "StartY", 8.f);
        setField(cam, "StartZ", -4.f);
        g.data.Player = &player;
        g.data.HowFar = 10;
        // Gives the target used below: x = -3 + 10 = 7 from the record, y = 8, z = 2 - 4 = -2 from
        // the player.
        player.transform().setLocalPosition({11, 0, 2});
        g.frames(1);
    }
    Vec3 camAt() const { return cameraObject.transform().position(); }
    void start(Vec3 cameraAt) {
        // Must come before the position is set, because OnStart moves the camera itself and would
        // overwrite it.
        cam.OnStart();
        cameraObject.transform().setLocalPosition(cameraAt);
    }
};

TEST_F(CameraTest, ResetPlacesTheCameraOnThePlayerIgnoringTheRecord) {
    cam.OnStart();
    // x is the bare offset -3, not the -3 + 10 = 7 that following aims at.
    expectNear(camAt(), {-3, 8, -2});
}

TEST_F(CameraTest, EachFrameClosesTwiceTheFrameTimeOfTheWay) {
    start({0, 0, 0});
    g.frames(1, 0.1f);  // target (7, 8, -2); 20 % of the way
    expectNear(camAt(), {1.4f, 1.6f, -0.4f});
    g.frames(1, 0.1f);
    // The second step covers 20 % of what is left, not of the whole way: 7 - 1.4 = 5.6 remains in
    // x.
    expectNear(camAt(), {1.4f + 0.2f * 5.6f, 1.6f + 0.2f * 6.4f, -0.4f - 0.2f * 1.6f});
    g.frames(1, 0.5f);  // half a second or more lands on the target
    expectNear(camAt(), {7, 8, -2});
}

TEST_F(CameraTest, EachOnStartAddsAFollowStepPerFrame) {
    cam.OnStart();
    cam.OnStart();  // two registrations: the follow step runs twice a frame
    cameraObject.transform().setLocalPosition({0, 0, 0});
    g.frames(1, 0.1f);
    // Two steps of 20 % each toward (7, 8, -2): 1 - 0.8 * 0.8 = 36 % of the way.
    expectNear(camAt(), {2.52f, 2.88f, -0.72f});
}

TEST_F(CameraTest, APlayerAtOrBehindTheRecordLineLeavesTheCameraStill) {
    start({0, 0, 0});
    // The player must be strictly beyond the line for the camera to move at all, even sideways.
    player.transform().setLocalPosition({7, 0, 2});  // F = -3 + 10 = 7: equal counts as behind
    g.frames(5, 0.1f);
    expectNear(camAt(), {0, 0, 0});
}

TEST_F(CameraTest, TheCameraSettlesAndNeverPassesTheRecordByItself) {
    start({0, 0, 0});
    // Each step takes only a share of the remaining way, so x nears 7 from below without
    // overshooting.
    g.frames(600);
    expectNear(camAt(), {7, 8, -2});
    EXPECT_LE(camAt().x, 7.f);
}

TEST_F(CameraTest, SideHopsMoveItsZButBackHopsNeverItsX) {
    start({7, 8, -2});
    player.transform().setLocalPosition({11, 0, 3});
    g.frames(1, 0.5f);
    expectNear(camAt(), {7, 8, -1});
    // At 9 the player is still beyond the line at 7, so following goes on. The camera stays
    // because the target's x depends on the record and not on the player.
    player.transform().setLocalPosition({9, 0, 3});  // stepped back; the record stays 10
    g.frames(10, 0.1f);
    expectNear(camAt(), {7, 8, -1});
    g.data.HowFar = 11;  // new ground: the target moves on by one
    player.transform().setLocalPosition({11, 0, 3});
    g.frames(1, 0.5f);
    expectNear(camAt(), {8, 8, -1});
}

TEST_F(CameraTest, AfterThePlayerIsGoneTheCameraWaitsWhereItIs) {
    start({0, 0, 0});
    g.frames(1, 0.1f);
    g.scene.destroy(player);
    g.frames(10, 0.1f);
    // Exactly the position after the single step made while the player existed.
    expectNear(camAt(), {1.4f, 1.6f, -0.4f});
}

TEST_F(CameraTest, BeforeOnStartTheCameraStaysWhereTheScenePutIt) {
    cameraObject.transform().setLocalPosition({1, 2, 3});
    g.frames(10, 0.1f);
    expectNear(camAt(), {1, 2, 3});
}

}  // namespace
