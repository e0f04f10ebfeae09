/*
 * Checks that the input controller turns recognized gestures into its own five events, and that it
 * passes them on just while the game accepts input. Scripted touches go through a real recognizer
 * to the controller, whose events are wired as scene data would do it to a probe that notes their
 * names. The gate is read from the game system's AllowTouch and IsGamePause at the time of the
 * gesture. The first frame, ToStart and AllowTouch must all come before a stroke for it to get
 * through.
 */
#include "PathWiring.h"
#include "game/economy/GameSystemExample.h"
#include "game/player/InputController.h"
#include "game/player/MiniGestureRecognizer.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace platform;
using game::GameSystemExample;
using game::InputController;
using game::MiniGestureRecognizer;
using nlohmann::json;

namespace {

// Stands in for the hop commands that the scene data wires to the controller's events.
class GestureCommandProbe : public Component {
  public:
    static void bind(KindBuilder<GestureCommandProbe>& k) {
        k.name("GestureCommandProbe");
        k.op<&GestureCommandProbe::Hop>("Hop");
    }
    // The text is the fixed argument given in the wiring, here the name of the event that was
    // raised.
    void Hop(const std::string& what) { seen.push_back(what); }
    std::vector<std::string> seen;
};

struct InputControllerTest : ::testing::Test {
    testing_support::GameScene game;
    Object& systemObject = game.scene.createObject("GameSystem");
    GameSystemExample& system = systemObject.addComponent<GameSystemExample>();
    Object& player = game.scene.createObject("Player");
    MiniGestureRecognizer& recognizer = player.addComponent<MiniGestureRecognizer>();
    InputController& controller = player.addComponent<InputController>();
    GestureCommandProbe& probe = game.scene.createObject("Probe").addComponent<GestureCommandProbe>();
    ScriptedInput& script = game.scene.service<Input>().scripted();

    void SetUp() override {
        system.CheckLifeView = Ref<Object>(game.scene.createObject("CheckLifeView"));
        system.RewardCover = Ref<Object>(game.scene.createObject("RewardCover"));
        testing_support::PathWiring ctx(game.scene);
        // All five events call the same operation and differ in their argument, so an event raised
        // for the wrong gesture shows up as a wrong name in the list.
        for (const char* event : {"TapHandler", "UpSwipe", "DownSwipe", "LeftSwipe", "RightSwipe"}) {
            json listeners = json::array(
                {{{"target", "Probe"}, {"kind", "GestureCommandProbe"}, {"op", "Hop"}, {"arg", event}}});
            // The listeners go through the field's JSON reader, so the event names used here have
            // to match the field names the controller registers.
            ASSERT_TRUE(kindOf<InputController>().findField(event)->fromJson(controller, listeners, ctx));
        }
        game.frames(1);
        recognizer.ToStart();
        system.AllowTouch = true;
    }
    std::vector<std::string> gesture(Vec2 from, Vec2 to) {
        // Clearing first makes the result hold this gesture's events alone.
        probe.seen.clear();
        game.frames(script.stroke(from, to) + 1);
        return probe.seen;
    }
    using List = std::vector<std::string>;
};

TEST_F(InputControllerTest, EachGestureRaisesItsOwnEvent) {
    // Five pixels is below the recognizer's limit of 40, so this counts as a tap. The strokes
    // below are 300 pixels long.
    EXPECT_EQ(gesture({500, 500}, {505, 500}), List{"TapHandler"});
    EXPECT_EQ(gesture({500, 500}, {500, 800}), List{"UpSwipe"});
    EXPECT_EQ(gesture({500, 500}, {500, 200}), List{"DownSwipe"});
    EXPECT_EQ(gesture({500, 500}, {200, 500}), List{"LeftSwipe"});
    EXPECT_EQ(gesture({500, 500}, {800, 500}), List{"RightSwipe"});
}

TEST_F(InputControllerTest, GesturesAreDroppedWhileTouchIsBlockedOrTheGameIsPausedAndNeverReplayed) {
    struct Case {
        bool allowTouch, pause, passes;
    };
    // All four combinations are tried, and gestures pass in one of them: touch allowed and the
    // game not paused.
    for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false},
                   Case{false, true, false}}) {
        system.AllowTouch = c.allowTouch;
        system.IsGamePause = c.pause;
        List tap = gesture({500, 500}, {500, 500});
        List swipe = gesture({500, 500}, {500, 800});
        EXPECT_EQ(tap.size(), c.passes ? 1u : 0u)
            << "AllowTouch " << c.allowTouch << ", IsGamePause " << c.pause;
        EXPECT_EQ(swipe.size(), c.passes ? 1u : 0u)
            << "AllowTouch " << c.allowTouch << ", IsGamePause " << c.pause;
    }
    // Both gates are opened and five frames run without touches. A controller that queued the
    // blocked gestures would release them here.
    system.AllowTouch = true;
    system.IsGamePause = false;
    probe.seen.clear();
    game.frames(5);
    EXPECT_TRUE(probe.seen.empty()) << "nothing dropped comes back once touch is allowed";
}

TEST_F(InputControllerTest, TestPrintWritesItsLine) {
    LogCapture logs;
    controller.TestPrint();
    EXPECT_EQ(logs.count("TestPrint"), 1u);
}

// A player without a recognizer gives the controller nothing to listen to. The failure must name
// the missing component in the log and must not escape from the frame, so that the second frame
// still runs. No game system exists in this scene either.
TEST(InputControllerAlone, WithoutARecognizerTheFailureIsLoggedAndTheFrameGoesOn) {
    testing_support::GameScene game;
    LogCapture logs;
    game.scene.createObject("Player").addComponent<InputController>();
    game.frames(2);
    EXPECT_TRUE(logs.contains("MiniGestureRecognizer")) << (logs.lines().empty() ? "" : logs.lines()[0]);
}

}  // namespace
