/*
 * Checks how pointer and key events, which can come at any rate, become one touch state per finger
 * and frame. Events are queued on the backend directly; frame() then runs the scene once and
 * returns the touches as text, so each expectation is also a step in time. A change of phase that
 * cannot share a frame with the one before waits for the next frame.
 */
#include "platform/input/EventInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct EventInputTest : ::testing::Test {
    Scene scene;
    Input& input = scene.service<Input>();
    EventInput* events = nullptr;

    void SetUp() override {
        auto backend = std::make_unique<EventInput>();
        // The pointer is taken before the backend is handed over; input owns it from then on, and
        // events stays valid while it remains installed.
        events = backend.get();
        input.setBackend(std::move(backend));
    }
    // One frame; its touches as "finger:phase@x,y".
    std::vector<std::string> frame() {
        scene.frame(1.f / 60.f);
        std::vector<std::string> out;
        for (const Touch& t : input.touches())
            out.push_back(std::to_string(t.fingerId) + ":" + touchPhaseName(t.phase) + "@" +
                          std::to_string(static_cast<int>(t.position.x)) + "," +
                          std::to_string(static_cast<int>(t.position.y)));
        return out;
    }
    using List = std::vector<std::string>;
};

TEST_F(EventInputTest, AStrokeGoesThroughEveryPhaseOncePerFrame) {
    events->pointerDown(0, {10, 20});
    EXPECT_EQ(frame(), List{"0:began@10,20"});
    EXPECT_EQ(frame(), List{"0:stationary@10,20"});
    events->pointerMove(0, {15, 20});
    events->pointerMove(0, {30, 40});
    EXPECT_EQ(frame(), List{"0:moved@30,40"}) << "moves between two frames fold into the latest";
    events->pointerUp(0, {31, 41});
    EXPECT_EQ(frame(), List{"0:ended@31,41"});
    EXPECT_EQ(frame(), List{});
    EXPECT_EQ(events->activeFingers(), 0);
}

TEST_F(EventInputTest, ATapBetweenTwoFramesIsNotLost) {
    events->pointerDown(0, {10, 10});
    events->pointerMove(0, {12, 10});
    events->pointerUp(0, {12, 10});
    events->pointerDown(0, {50, 50});  // a second tap, quicker than a frame
    events->pointerUp(0, {50, 50});
    // Five events take four frames: a began and an ended cannot share one, the move folds into the
    // lift at 12,10, and the second tap waits for the first to end.
    EXPECT_EQ(frame(), List{"0:began@10,10"});
    EXPECT_EQ(frame(), List{"0:ended@12,10"});
    EXPECT_EQ(frame(), List{"0:began@50,50"});
    EXPECT_EQ(frame(), List{"0:ended@50,50"});
    EXPECT_EQ(frame(), List{});
}

TEST_F(EventInputTest, FingersAreListedInTheOrderTheyWentDownAndCancelKeepsTheLastPosition) {
    events->pointerDown(4, {1, 1});
    frame();
    events->pointerDown(2, {2, 2});
    events->pointerMove(4, {3, 3});
    EXPECT_EQ(frame(), (List{"4:moved@3,3", "2:began@2,2"}));
    // A cancel carries no position, so the touch ends at the last one known, 3,3.
    events->pointerCancel(4);
    EXPECT_EQ(frame(), (List{"4:cancelled@3,3", "2:stationary@2,2"}));
    EXPECT_EQ(frame(), List{"2:stationary@2,2"}) << "the second finger is now the first touch";
}

TEST_F(EventInputTest, StrayEventsAreIgnoredAndKeysAreReportedOnceInTheirFrame) {
    events->pointerMove(0, {5, 5});  // hover with no button down
    events->pointerUp(1, {5, 5});
    events->keyPressed("m");
    // A second press of the same key in one frame adds no entry.
    events->keyPressed("m");
    events->keyPressed("space");
    EXPECT_EQ(frame(), List{});
    EXPECT_EQ(input.keysDown(), (std::vector<std::string>{"m", "space"}));
    frame();
    EXPECT_TRUE(input.keysDown().empty());
    events->pointerDown(0, {1, 1});
    events->pointerDown(0, {9, 9});  // a repeated press of a finger already down
    EXPECT_EQ(frame(), List{"0:began@1,1"});
    EXPECT_EQ(frame(), List{"0:stationary@1,1"});
}

}  // namespace
