/*
 * Covers the way from the title into a run and back to the initial state: the start tap, forced
 * moves, handing control to the player, the restart button and the title's animations.
 * RunStartTest builds the objects in code, wires their references and runs one frame before a test
 * begins. TitleTest adds an Animator and the title component on top of that. Tests step time
 * themselves through g.frames and g.seconds, and check a delay by looking at the state on both
 * sides of it.
 */
#include "../player/PathWiring.h"
#include "game/core/SharedData.h"
#include "game/economy/GameSystemExample.h"
#include "game/flow/GameStatusManager.h"
#include "game/flow/InitStatus.h"
#include "game/flow/PlayerStartControll.h"
#include "game/flow/RestartButton.h"
#include "game/flow/StartEventListener.h"
#include "game/flow/TittleAni.h"
#include "game/player/MiniGestureRecognizer.h"
#include "game/player/PlayerAni.h"
#include "game/player/PlayerMovement.h"
#include "platform/animation/Animator.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace game;
using platform::Object;
using testing_support::GameScene;

namespace {

// Sets private scene-data fields the way the scene loader does; references are object paths.
using Wiring = testing_support::PathWiring;

// The run-start pieces on the title, a player with its movement, gestures and start marker, the
// game system controller with its check-life view, and the game-flow machine.
struct RunStartTest : ::testing::Test {
    // The members are built in the order written and depend on it: the scene comes first, and an
    // object has to stand above the components and children that refer to it. Being first, the
    // scene is also destroyed last.
    GameScene g;
    Object& keep = g.scene.createObject("Keep");
    GlobalVar& global = keep.addComponent<GlobalVar>();
    Object& checkLifeView = g.scene.createObject("CheckLifeView");
    Object& gameSystem = g.scene.createObject("GameSystem");
    GameSystemExample& controller = gameSystem.addComponent<GameSystemExample>();
    Object& flow = g.scene.createObject("Flow");
    GameStatusManager& machine = flow.addComponent<GameStatusManager>();
    Object& title = g.scene.createObject("Title");
    StartEventListener& start = title.addComponent<StartEventListener>();
    PlayerStartControll& control = title.addComponent<PlayerStartControll>();
    RestartButton& restart = g.scene.createObject("RetryButton").addComponent<RestartButton>();
    Object& player = g.scene.createObject("Player");
    Object& cross = g.scene.createObject("Cross", &player);
    PlayerMovement& movement = player.addComponent<PlayerMovement>();
    MiniGestureRecognizer& gestures = player.addComponent<MiniGestureRecognizer>();
    PlayerAni& playerAni = player.addComponent<PlayerAni>();
    int starts = 0;

    RunStartTest() {
        Wiring w(g.scene);
        // References are found by path, so Cross must already hang under Player when this runs.
        w.set(playerAni, "PlayerCross", "Player/Cross");
        w.set(movement, "MoveZLimit", 4);
        controller.CheckLifeView = &checkLifeView;
        restart.gameStatusManager = &machine;
        Object& camera = g.scene.createObject("Camera");
        camera.setTag("MainCamera");
        camera.transform().setPosition({-5.f, 9.f, 0.f});
        g.data.Player = &player;
        start.OnStartGame.addListener([this] { ++starts; });
        // The first frame comes after all the wiring, so that components meet their references
        // already set when they start.
        g.frames(1);
    }
    platform::Vec3 at() const { return player.transform().position(); }
    // Runs a bindable operation the way a binding or named call does, inside the failure boundary.
    bool call(platform::Component& c, const char* op) {
        // The operation must be one that the component's kind has bound, since the lookup result
        // is used directly. A failure inside it makes guard return false instead of ending the
        // test.
        return g.scene.guard(&c, op, [&] { c.kind().findOperation(op)->invoke(c, platform::Value()); });
    }
};

// AllowTouch alone decides. The second start goes through with IsGamePause set, so a pause does
// not hold a start back.
TEST_F(RunStartTest, StartIsAcceptedOnlyWhileTouchIsAllowedEvenWhenPaused) {
    EXPECT_FALSE(controller.AllowTouch);  // the check-life view blocks it at launch
    start.TryStartGame();
    EXPECT_EQ(starts, 0);
    controller.AllowTouch = true;
    start.TryStartGame();
    EXPECT_EQ(starts, 1);
    controller.IsGamePause = true;
    start.TryStartGame();
    EXPECT_EQ(starts, 2);
    controller.AllowTouch = false;
    start.TryStartGame();
    g.frames(10);
    controller.AllowTouch = true;
    g.frames(1);
    EXPECT_EQ(starts, 2);  // a refused start is not remembered
}

// Up is +x, left is +z and right is -z, one unit a hop. The left asked for during the first hop is
// dropped and not queued, which is why z is still 0 at the first check. One accepted left and two
// rights then end at z = -1.
TEST_F(RunStartTest, ForcedMovesPassTheTouchGateButNotTheHopChecks) {
    ASSERT_FALSE(controller.AllowTouch);
    start.ForceCommandMoveUP();
    start.ForceCommandMoveLeft();  // during the hop: refused
    g.seconds(0.2f);
    EXPECT_EQ(at(), platform::Vec3(1.f, 0.f, 0.f));
    start.ForceCommandMoveLeft();
    g.seconds(0.2f);
    EXPECT_EQ(at(), platform::Vec3(1.f, 0.f, 1.f));
    start.ForceCommandMoveRight();
    g.seconds(0.2f);
    start.ForceCommandMoveRight();
    g.seconds(0.2f);
    EXPECT_EQ(at(), platform::Vec3(1.f, 0.f, -1.f));
}

TEST_F(RunStartTest, CloseCrossAndHandingOverControlActOnThePlayer) {
    start.ForceCommandCloseCross();
    EXPECT_TRUE(cross.destroyed());
    // The count is compared with its earlier value because other components may have subscribed
    // already. Handing over control shows up as exactly one more subscriber.
    size_t before = g.dispatcher.globalUpdateDg.size();
    control.SetPlayerControllAble();
    EXPECT_EQ(g.dispatcher.globalUpdateDg.size(), before + 1);
}

// The steps go through call() so that their failure is caught and logged at the boundary: one
// false result and one log line for each of the three.
TEST_F(RunStartTest, WithoutAPlayerThePlayerStepsStopAndAreLogged) {
    g.scene.destroy(player);
    platform::LogCapture log;
    EXPECT_FALSE(call(start, "ForceCommandMoveUP"));
    EXPECT_FALSE(call(start, "ForceCommandCloseCross"));
    EXPECT_FALSE(call(control, "SetPlayerControllAble"));
    EXPECT_EQ(log.lines().size(), 3u);
    // The scene has to be able to go on after the failures.
    g.frames(1);
}

// The presses come at 0 s and 0.5 s. At 1.05 s nothing has happened, at 1.15 s the first return is
// done and at 1.65 s the second. A second press therefore neither cancels nor restarts the first
// one's delay.
TEST_F(RunStartTest, RestartIsRecordedAndEachReSceneReturnsToInitAfterItsDelay) {
    int inits = 0;
    flow.getComponent<InitStatus>()->OnCreateEvent.addListener([&] { ++inits; });
    // Leaves the initial state first, so that coming back to it is a real change. Touch and the
    // check-life view are likewise set to the opposite of what the return should produce.
    machine.ToLoseStatus();
    controller.AllowTouch = true;
    checkLifeView.setActive(false);
    EXPECT_FALSE(global.IsRestart);
    restart.RecordRestart();
    EXPECT_TRUE(GlobalVar::instance(g.scene)->IsRestart);

    restart.ReScene();
    g.seconds(0.5f);
    restart.ReScene();
    g.seconds(0.55f);
    EXPECT_EQ(inits, 0);
    // Touch stays allowed while the load is pending; it is the return itself that blocks it.
    EXPECT_TRUE(controller.AllowTouch);
    g.seconds(0.1f);  // 1.15 s after the first
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(machine.CurrentState(), flow.getComponent<InitStatus>());
    EXPECT_TRUE(checkLifeView.activeSelf());
    EXPECT_FALSE(controller.AllowTouch);  // taps wait for the life check again
    g.seconds(0.5f);
    EXPECT_EQ(inits, 2);
    EXPECT_TRUE(global.IsRestart);
}

TEST_F(RunStartTest, DestroyingTheButtonCancelsItsPendingLoad) {
    int inits = 0;
    flow.getComponent<InitStatus>()->OnCreateEvent.addListener([&] { ++inits; });
    restart.ReScene();
    g.seconds(0.5f);
    // Removing the component is enough to drop its pending load: 1.5 s after the press, well past
    // the delay measured in the test above, no return has happened.
    g.scene.destroy(restart);
    g.seconds(1.f);
    EXPECT_EQ(inits, 0);
}

struct TitleTest : RunStartTest {
    // Declared before titleAni so that the title already has its Animator when TittleAni is added.
    // The initialiser may use title because the base fixture is complete by then.
    platform::Animator& animator = addAnimator();
    TittleAni& titleAni = title.addComponent<TittleAni>();

    platform::Animator& addAnimator() {
        auto& a = title.addComponent<platform::Animator>();
        platform::AnimationClip in;
        in.name = "In";
        in.length = 1.f;
        platform::AnimationClip out;
        out.name = "Out";
        out.length = 1.f;
        a.clips = {in, out};
        // This state has no clip and stands first in the list. The tests use it as the resting
        // state, from which an entrance can be told apart.
        platform::AnimatorState idle;
        idle.name = "Hidden";
        platform::AnimatorState tin;
        tin.name = "TittleIn";
        tin.clip = "In";
        platform::AnimatorState tout;
        tout.name = "TittleOut";
        tout.clip = "Out";
        a.states = {idle, tin, tout};
        return a;
    }
    // The base fixture ran its frame before these two components existed, so they need one of
    // their own.
    TitleTest() { g.frames(1); }
};

TEST_F(TitleTest, EntranceAnimatesOnTheFirstRunAndJumpsToItsEndAfterARestart) {
    titleAni.DelayInitAni();
    // The call does not switch the state at once; the entrance begins in the time that is stepped
    // next.
    EXPECT_EQ(animator.currentState(0), "Hidden");
    g.seconds(0.01f);
    EXPECT_EQ(animator.currentState(0), "TittleIn");
    EXPECT_LT(animator.normalizedTime(0), 0.1f);

    restart.RecordRestart();
    // Two rounds show that the restart flag is not used up by the first entrance.
    for (int entrance = 0; entrance < 2; ++entrance) {
        // Goes back to the resting state, because TittleIn left at its end from the previous round
        // would pass the checks below without a new entrance.
        animator.Play("Hidden", 0, 0.f);
        titleAni.DelayInitAni();
        g.seconds(0.01f);
        EXPECT_EQ(animator.currentState(0), "TittleIn");
        EXPECT_GE(animator.normalizedTime(0), 1.f) << "entrance " << entrance;
    }
}

TEST_F(TitleTest, ExitRestoresSpeedAndPlaysFromItsStart) {
    // A stopped animator makes the restored speed matter: at speed 0 the three frames below would
    // leave the time at 0 instead of 0.3 of the one-second clip.
    animator.speed = 0.f;
    titleAni.TittleOut();
    EXPECT_EQ(animator.speed, 1.f);
    EXPECT_EQ(animator.currentState(0), "TittleOut");
    EXPECT_EQ(animator.normalizedTime(0), 0.f);
    g.frames(3, 0.1f);
    EXPECT_NEAR(animator.normalizedTime(0), 0.3f, 1e-4f);
}

}  // namespace
