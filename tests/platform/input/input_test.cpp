/*
 * Checks the touches and keys that a script lays out ahead of time and the input service plays
 * back frame by frame. A test first queues strokes, taps, cancels or single entries and then runs
 * frames, each of which uses up one scripted frame; gestures queued one after another follow on in
 * time. Touches are read back as they stood after each frame.
 */
#include "platform/input/Input.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

struct Seen {
    TouchPhase phase;
    Vec2 position;
};

struct InputTest : ::testing::Test {
    Scene scene;
    Input& input = scene.service<Input>();
    ScriptedInput& script = input.scripted();

    // Runs n frames and records touch 0 of each (nullopt-like: count 0 gives an empty entry).
    std::vector<std::vector<Seen>> run(int n) {
        std::vector<std::vector<Seen>> out;
        for (int i = 0; i < n; ++i) {
            scene.frame(1.f / 60.f);
            std::vector<Seen> frame;
            // Copied, because the next frame changes the list.
            for (const Touch& t : input.touches()) frame.push_back({t.phase, t.position});
            out.push_back(frame);
        }
        return out;
    }
};

TEST_F(InputTest, StrokeGoesDownMovesAlongTheLineAndLiftsOnTheNthFrame) {
    // Three frames of movement and one for the press make 4. The y values are 100 + 300 * i / 3:
    // 100, 200, 300 and 400, the last being the lift.
    EXPECT_EQ(script.stroke({100, 100}, {100, 400}, 3), 4);
    auto frames = run(5);
    ASSERT_EQ(frames[0].size(), 1u);
    EXPECT_EQ(frames[0][0].phase, TouchPhase::Began);
    EXPECT_EQ(frames[0][0].position, Vec2(100, 100));
    EXPECT_EQ(frames[1][0].phase, TouchPhase::Moved);
    EXPECT_EQ(frames[1][0].position, Vec2(100, 200));
    EXPECT_EQ(frames[2][0].phase, TouchPhase::Moved);
    EXPECT_EQ(frames[2][0].position, Vec2(100, 300));
    EXPECT_EQ(frames[3][0].phase, TouchPhase::Ended);
    EXPECT_EQ(frames[3][0].position, Vec2(100, 400));
    EXPECT_TRUE(frames[4].empty()) << "the finger is gone the frame after it lifts";
}

TEST_F(InputTest, TapLiftsWhereItWentDownAndCancelEndsWithoutLifting) {
    script.tap({50, 60}, 1);
    // Queued behind the tap, which fills frames 0 and 1, so the cancelled touch takes frames 2 to
    // 4: down, held, cancelled.
    script.cancel({70, 80}, 2);
    auto frames = run(6);
    EXPECT_EQ(frames[0][0].phase, TouchPhase::Began);
    EXPECT_EQ(frames[1][0].phase, TouchPhase::Ended);
    EXPECT_EQ(frames[1][0].position, Vec2(50, 60));
    EXPECT_EQ(frames[2][0].phase, TouchPhase::Began);
    EXPECT_EQ(frames[3][0].phase, TouchPhase::Stationary);
    EXPECT_EQ(frames[4][0].phase, TouchPhase::Cancelled);
    EXPECT_EQ(frames[4][0].position, Vec2(70, 80));
    EXPECT_TRUE(frames[5].empty());
}

TEST_F(InputTest, TouchesAreListedOldestFingerFirstAndOneEntryPerFinger) {
    // The first argument is the frame and the last the finger. Finger 1 is scripted first but
    // listed second.
    script.touch(0, TouchPhase::Began, {9, 9}, 1);
    script.touch(0, TouchPhase::Began, {1, 1}, 0);
    script.touch(0, TouchPhase::Moved, {2, 2}, 0);  // replaces finger 0's entry
    scene.frame(0.1f);
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touch(0).fingerId, 0);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.touch(0).position, Vec2(2, 2));
    EXPECT_EQ(input.touch(1).fingerId, 1);
    EXPECT_THROW(input.touch(2), std::out_of_range);
}

TEST_F(InputTest, KeysArePressedOnlyDuringTheirFrame) {
    // Frames count from 0 for the next one to run, so this key belongs to the second frame below.
    script.key(1, "m");
    scene.frame(0.1f);
    EXPECT_FALSE(input.keyDown("m"));
    scene.frame(0.1f);
    EXPECT_TRUE(input.keyDown("m"));
    EXPECT_FALSE(input.keyDown("space"));
    scene.frame(0.1f);
    EXPECT_FALSE(input.keyDown("m"));
    EXPECT_EQ(script.pendingFrames(), 0);
}

TEST_F(InputTest, BadScriptRequestsAreRefusedWithTheReason) {
    // EXPECT_THROW would not check the text of the message, hence the catch.
    try {
        script.stroke({0, 0}, {1, 1}, 0);
        FAIL() << "a stroke of 0 frames was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("at least 1 frame"), std::string::npos) << e.what();
    }
    EXPECT_THROW(script.key(-1, "m"), std::invalid_argument);
    EXPECT_EQ(script.pendingFrames(), 0) << "a refused request queues nothing";
}

TEST_F(InputTest, WithoutABackendThereIsNoInput) {
    input.setBackend(nullptr);
    scene.frame(0.1f);
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_TRUE(input.keysDown().empty());
}

}  // namespace
