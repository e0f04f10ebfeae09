/*
 * Feeds scripted touches to a gesture recognizer and checks which taps and swipes it reports. The
 * fixture listens to both events and writes them as text into one list, which a helper clears
 * before each stroke and returns after it. A gesture is judged when the touch ends, by the
 * distance and compass angle from the stored start to the end point. Recognition runs through
 * registrations with the frame dispatcher: ToStart adds one, TurnOffUpdate takes one away, and the
 * stored start survives both.
 */
#include "game/player/MiniGestureRecognizer.h"
#include "platform/input/Input.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using game::MiniGestureRecognizer;
using Dir = MiniGestureRecognizer::SwipeDirection;

namespace {

const char* name(Dir d) {
    switch (d) {
        case Dir::Up:
            return "Up";
        case Dir::Down:
            return "Down";
        case Dir::Right:
            return "Right";
        case Dir::Left:
            return "Left";
    }
    // Reached for a value outside the four directions, so a bad direction shows up in a failure
    // message as a question mark.
    return "?";
}

struct GestureTest : ::testing::Test {
    testing_support::GameScene game;
    MiniGestureRecognizer& recognizer =
        game.scene.createObject("Player").addComponent<MiniGestureRecognizer>();
    ScriptedInput& script = game.scene.service<Input>().scripted();
    std::vector<std::string> gestures;

    void SetUp() override {
        // Tap carries no argument while Swipe passes its direction, so both are turned into text
        // to keep their order in one list.
        recognizer.Tap.addListener([this] { gestures.push_back("Tap"); });
        recognizer.Swipe.addListener([this](Dir d) { gestures.push_back(name(d)); });
        game.frames(1);
    }
    // Plays a stroke and the frame after it; returns the gestures it made.
    std::vector<std::string> stroke(Vec2 from, Vec2 to, int frames = 3) {
        gestures.clear();
        game.frames(script.stroke(from, to, frames) + 1);
        return gestures;
    }
    using List = std::vector<std::string>;
};

// The length limit is tested from both sides: 39.9 pixels is a tap and exactly 40 a swipe. The
// near-diagonal cases do the same for direction: (100, 101) lies at about 44.7 degrees and is up,
// (101, 100) at about 45.3 and is right.
TEST_F(GestureTest, StrokesUnderFortyPixelsAreTapsAndTheRestSwipesByDirection) {
    recognizer.ToStart();
    struct Case {
        Vec2 from, to;
        const char* gesture;
    };
    const Case cases[] = {
        {{100, 100}, {139.9f, 100}, "Tap"}, {{100, 100}, {140, 100}, "Right"},
        {{100, 100}, {100, 100}, "Tap"},    {{100, 100}, {100, 200}, "Up"},
        {{100, 100}, {200, 100}, "Right"},  {{100, 100}, {100, 0}, "Down"},
        {{100, 100}, {0, 100}, "Left"},     {{0, 0}, {100, 101}, "Up"},
        {{0, 0}, {101, 100}, "Right"},      {{500, 500}, {500, 460}, "Down"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stroke(c.from, c.to), List{c.gesture})
            << "(" << c.from.x << "," << c.from.y << ") -> (" << c.to.x << "," << c.to.y << ")";
}

TEST_F(GestureTest, OnlyTheEndMattersNotThePathOrTheSpeed) {
    recognizer.ToStart();
    // Out 300 pixels and back within 40: a tap.
    script.touch(0, TouchPhase::Began, {100, 100});
    // The first argument counts frames from now, so these calls script four frames in a row. The
    // end is 20 pixels from the start, although the finger had been 300 away.
    script.touch(1, TouchPhase::Moved, {400, 100});
    script.touch(2, TouchPhase::Stationary, {400, 100});
    script.touch(3, TouchPhase::Ended, {120, 100});
    game.frames(4);
    EXPECT_EQ(gestures, List{"Tap"});
    EXPECT_EQ(stroke({100, 100}, {100, 300}, 60), List{"Up"}) << "a slow stroke is a swipe too";
}

// Up covers angles above 315 or below 45, right those between 45 and 135, and down those between
// 135 and 225. The bounds belong to none of these, so exactly 45, 135, 225 and 315 come out as
// left.
TEST_F(GestureTest, SectorBoundsAreStrictAndFallThroughToLeft) {
    const std::pair<float, Dir> table[] = {
        {0.f, Dir::Up},       {44.9f, Dir::Up},   {45.f, Dir::Left},   {45.1f, Dir::Right},
        {134.9f, Dir::Right}, {135.f, Dir::Left}, {135.1f, Dir::Down}, {224.9f, Dir::Down},
        {225.f, Dir::Left},   {270.f, Dir::Left}, {315.f, Dir::Left},  {315.1f, Dir::Up},
        {359.9f, Dir::Up},
    };
    for (auto [angle, dir] : table)
        EXPECT_EQ(MiniGestureRecognizer::DirectionOfAngle(angle), dir)
            << angle << " gave " << name(MiniGestureRecognizer::DirectionOfAngle(angle));
}

TEST_F(GestureTest, CompassAnglesGrowClockwiseFromUp) {
    EXPECT_FLOAT_EQ(MiniGestureRecognizer::ToAngles({0, 5}), 0.f);
    EXPECT_FLOAT_EQ(MiniGestureRecognizer::ToAngles({5, 0}), 90.f);
    EXPECT_FLOAT_EQ(MiniGestureRecognizer::ToAngles({0, -5}), 180.f);
    EXPECT_FLOAT_EQ(MiniGestureRecognizer::ToAngles({-5, 0}), 270.f);
    // The vector points 45 degrees anticlockwise from up, and the result is 315 and not -45,
    // because angles are kept in the range from 0 to 360 that the sectors expect.
    EXPECT_NEAR(MiniGestureRecognizer::ToAngles({-1, 1}), 315.f, 1e-3);
}

TEST_F(GestureTest, RecognitionRunsOnlyBetweenToStartAndTurnOffUpdate) {
    EXPECT_TRUE(stroke({100, 100}, {100, 300}).empty()) << "off when created";
    recognizer.ToStart();
    EXPECT_EQ(stroke({100, 100}, {100, 300}), List{"Up"});
    recognizer.TurnOffUpdate();
    EXPECT_TRUE(stroke({100, 100}, {100, 300}).empty());
}

TEST_F(GestureTest, EachToStartAddsARegistrationSoTwoStartsReportTwice) {
    recognizer.ToStart();
    recognizer.ToStart();
    EXPECT_EQ(stroke({10, 10}, {10, 10}), (List{"Tap", "Tap"}));
    // One call takes away one registration, so after two starts the recognizer still runs and
    // reports once. Starts and stops must therefore be paired.
    recognizer.TurnOffUpdate();
    EXPECT_EQ(stroke({10, 10}, {10, 10}), List{"Tap"});
}

TEST_F(GestureTest, DestroyingTheRecognizerSwitchesItOff) {
    recognizer.ToStart();
    // This destroys the component and leaves its object. Its registration has to go with it, or
    // the dispatcher would keep calling a destroyed recognizer.
    game.scene.destroy(recognizer);
    game.frames(1);
    EXPECT_EQ(game.dispatcher.globalUpdateDg.size(), 0u);
    EXPECT_TRUE(stroke({100, 100}, {100, 300}).empty());
}

TEST_F(GestureTest, CancelledStrokesMakeNoGesture) {
    recognizer.ToStart();
    // If a cancel counted as the end of a stroke, this one would be reported as a tap or a swipe.
    game.frames(script.cancel({100, 100}) + 1);
    EXPECT_TRUE(gestures.empty());
}

// The recognizer is off when the finger goes down, so that position is missed and the stored start
// is still (0, 0). The end at (310, 300) is then a long stroke at about 46 degrees, although the
// finger moved just 10 pixels.
TEST_F(GestureTest, AStrokeAlreadyDownWhenSwitchedOnIsMeasuredFromTheLastStart) {
    script.touch(0, TouchPhase::Began, {300, 300});
    game.frames(1);
    recognizer.ToStart();
    script.touch(0, TouchPhase::Ended, {310, 300});
    game.frames(1);
    EXPECT_EQ(gestures, List{"Right"}) << "measured from (0, 0): about 46 degrees, right";
    EXPECT_EQ(recognizer.lastPosition, Vec2(0, 0));

    EXPECT_EQ(stroke({700, 700}, {700, 700}), List{"Tap"});
    recognizer.TurnOffUpdate();
    // This press is missed as well. From (10, 10) the stroke would be a swipe of about 990 pixels,
    // but from the kept start (700, 700) it is 20 pixels and so a tap.
    script.touch(0, TouchPhase::Began, {10, 10});
    game.frames(1);
    recognizer.ToStart();
    script.touch(0, TouchPhase::Ended, {700, 720});
    gestures.clear();
    game.frames(1);
    EXPECT_EQ(gestures, List{"Tap"}) << "the start kept across switching off and on is (700, 700)";
}

TEST_F(GestureTest, OnlyTheFirstTouchIsFollowed) {
    recognizer.ToStart();
    script.touch(0, TouchPhase::Began, {100, 100}, 0);
    // The second finger travels 600 pixels down and would give a down swipe if it were followed,
    // while the first ends where it began.
    script.touch(0, TouchPhase::Began, {900, 900}, 1);
    script.touch(1, TouchPhase::Stationary, {100, 100}, 0);
    script.touch(1, TouchPhase::Ended, {900, 300}, 1);
    script.touch(2, TouchPhase::Ended, {100, 100}, 0);
    game.frames(3);
    EXPECT_EQ(gestures, List{"Tap"});
}

// A stroke of 200 pixels is too long for a tap, and with no listener on Swipe it must pass without
// a failure and without falling back to a tap. The fixture's own recognizer is not started here.
TEST_F(GestureTest, WithoutSwipeSubscribersALongStrokeDoesNothing) {
    MiniGestureRecognizer& bare = game.scene.createObject("Bare").addComponent<MiniGestureRecognizer>();
    int taps = 0;
    bare.Tap.addListener([&] { ++taps; });
    bare.ToStart();
    game.frames(script.stroke({100, 100}, {100, 300}) + 1);
    EXPECT_EQ(taps, 0);
}

}  // namespace
