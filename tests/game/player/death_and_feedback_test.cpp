/*
 * Checks how the player dies, what is taken off it afterwards, and which sounds and animations
 * hops and deaths set off. PlayerFixture joins the parts by events: a swipe reaches PlayerMovement
 * through InputController, a hop reaches animation and sound, and a hop into water reaches
 * PlayerDead, whose event drives the probe, the death animation and the stripping of components.
 * Input is scripted and sound goes to a silent backend that records requests. Tests therefore act
 * by swipes, moved triggers or direct calls, and then read the records, the animator and the
 * probe.
 */
#include "PathWiring.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameAssets.h"
#include "game/economy/GameSystemExample.h"
#include "game/player/InputController.h"
#include "game/player/MiniGestureRecognizer.h"
#include "game/player/PlayerAni.h"
#include "game/player/PlayerCollision.h"
#include "game/player/PlayerDead.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerSound.h"
#include "game/world/CarSound.h"
#include "game/world/EnemyCollision.h"
#include "game/world/EnemyViewCollision.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Resources.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace platform;
using namespace game;
using nlohmann::json;
using Kind = AudioRequest::Kind;

namespace {

// Counts the death event.
class DeathProbe : public Component {
  public:
    // The names given here are the ones the wiring uses to find the listener, so they must stay
    // equal to the "DeathProbe" and "Died" in the event tables.
    static void bind(KindBuilder<DeathProbe>& k) {
        k.name("DeathProbe");
        k.op<&DeathProbe::Died>("Died");
    }
    void Died() { ++deaths; }
    int deaths = 0;
};

// Wires events as the player template's scene data does: targets are objects by path.
using Wiring = testing_support::PathWiring;

// A player as its template builds it, on open ground with water one row ahead at z = 2, a
// camera behind, a game system controller that allows touch, and a catalogue with the sounds.
struct PlayerFixture : ::testing::Test {
    // Stands first because the members below are references into its scene and services; it is
    // built before them and destroyed after them.
    testing_support::GameScene game;
    Scene& scene = game.scene;
    SilentAudioBackend& audio = *scene.service<AudioSystem>().silentBackend();
    ScriptedInput& script = scene.service<Input>().scripted();
    Object& player = scene.createObject("Player");
    Object& model = scene.createObject("Model", &player);
    Object& cross = scene.createObject("Cross", &player);
    Animator& animator = model.addComponent<Animator>();
    PlayerMovement& movement = player.addComponent<PlayerMovement>();
    MiniGestureRecognizer& recognizer = player.addComponent<MiniGestureRecognizer>();
    InputController& controller = player.addComponent<InputController>();
    PlayerDead& dead = player.addComponent<PlayerDead>();
    PlayerAni& ani = player.addComponent<PlayerAni>();
    PlayerSound& sound = player.addComponent<PlayerSound>();
    DeathProbe& probe = scene.createObject("Probe").addComponent<DeathProbe>();
    GameSystemExample& system = scene.createObject("GameSystem").addComponent<GameSystemExample>();

    void SetUp() override {
        // The clips are registered before the catalogue, which refers to them by these names.
        Resources::of(scene).addClip({"pf-hop", 0.2f});
        Resources::of(scene).addClip({"pf-hit", 1.f});
        Resources::of(scene).addClip({"pf-splash", 1.f});
        Resources::of(scene).addClip({"pf-song", 60.f});
        std::string error;
        auto assets = GameAssets::fromJson(scene, json::parse(R"({"soundAudioClipArray": [
            {"Enum": "playerMove", "audioClip": "pf-hop"}, {"Enum": "HitByCar", "audioClip": "pf-hit"},
            {"Enum": "ToWater", "audioClip": "pf-splash"}, {"Enum": "Bgm", "audioClip": "pf-song"}]})"),
                                           "player test catalogue", &error);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a missing
        // catalogue.
        ASSERT_TRUE(assets) << error;
        GameAssets::adopt(scene, std::move(assets));

        Object& camera = scene.createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.transform().setLocalPosition({-5, 9, 0});
        Object& water = scene.createObject("Water");
        water.setTag("Water");
        // Two hops to the left from the start lead here: the first lands at z = 1, and the second
        // heads for z = 2.
        water.transform().setLocalPosition({0, 0, 2});
        water.addComponent<BoxCollider>().isTrigger = true;

        player.setTag("Player");
        player.addComponent<PlayerCollision>();
        player.addComponent<Rigidbody>();
        // Reaches 0.4 to either side, less than half of a one-unit hop, so the box stays within
        // the player's own row.
        player.addComponent<BoxCollider>().setSize({0.8f, 0.8f, 0.8f});
        system.CheckLifeView = Ref<Object>(scene.createObject("CheckLifeView"));
        system.RewardCover = Ref<Object>(scene.createObject("RewardCover"));

        Wiring w(scene);
        w.set(animator, "clips",
              json::parse(R"([{"name": "hop", "length": 0.1}, {"name": "die", "length": 0.5},
                                                {"name": "sink", "length": 0.8}])"));
        // Hop returns to Idle by itself when its clip ends. The two death states name no next
        // state, so the animator stays in them and a test can still find them later.
        w.set(animator, "states",
              json::parse(R"([{"name": "Idle"}, {"name": "Hop", "clip": "hop", "next": "Idle"},
            {"name": "PlayerDie", "clip": "die"}, {"name": "PlayerWater", "clip": "sink"}])"));
        // The trigger leads out of Idle, the state that Hop falls back to, so a later hop can fire
        // it again.
        w.set(animator, "transitions", json::parse(R"([{"from": "Idle", "trigger": "Run", "to": "Hop"}])"));
        w.set(ani, "PlayerAnimator", "Player/Model");
        w.set(ani, "PlayerCross", "Player/Cross");
        w.set(movement, "MoveZLimit", 4);
        w.wire(movement, "WalkHandler", {{"Player", "PlayerAni", "Move"}, {"Player", "PlayerSound", "Move"}});
        // Entering water goes through the same SetDead as other deaths; what differs is the splash
        // sound before it.
        w.wire(movement, "WalkToWaterHandler",
               {{"Player", "PlayerSound", "Water"}, {"Player", "PlayerDead", "SetDead"}});
        // RemovePlayerScript stands last because it takes PlayerAni off the player, and the Die
        // step before it still needs that component.
        w.wire(dead, "DeadHandler",
               {{"Probe", "DeathProbe", "Died"},
                {"Player", "PlayerAni", "Die"},
                {"Player", "PlayerDead", "RemovePlayerScript"}});
        // Up and left are the two directions wired here, so tests in this fixture can steer by
        // these swipes alone.
        w.wire(controller, "UpSwipe", {{"Player", "PlayerMovement", "CommandMoveUP"}});
        w.wire(controller, "LeftSwipe", {{"Player", "PlayerMovement", "CommandMoveLeft"}});
        // The components start in this frame, and the life check blocks touch at launch. Allowing
        // touch has to come afterwards, or the start would undo it.
        game.frames(1);
        recognizer.ToStart();
        system.AllowTouch = true;
    }
    void TearDown() override { GameAssets::reset(scene); }

    // A swipe from the middle of the screen, and time for the hop it starts to land.
    void swipe(Vec2 to) {
        // stroke queues the touch and gives the number of frames it takes, which are then run.
        // Coordinates are on the screen: {500, 800} is a swipe up and {200, 500} a swipe left.
        game.frames(script.stroke({500, 500}, to));
        game.seconds(0.15f);
    }
    // A runner whose model's trigger box is moved onto `at` and left there for a few frames.
    Object& runThrough(Vec3 at) {
        Object& runner = scene.createObject("Runner");
        runner.addComponent<EnemyCollision>();
        runner.addComponent<CarSound>();
        Object& body = scene.createObject("Model", &runner);
        body.addComponent<EnemyViewCollision>();
        body.addComponent<BoxCollider>().isTrigger = true;
        // Waits 20 units away for one frame, so that the move onto the spot is a fresh entry into
        // the player's box and not an overlap from the beginning.
        runner.transform().setLocalPosition({at.x, at.y, at.z + 20});
        game.frames(1);
        runner.transform().setLocalPosition(at);
        game.frames(3);
        return runner;
    }
    bool musicPlaying() const {
        // Without a music source the answer is false, so this can be asked before any music has
        // been started.
        return SoundManager::bgmAudioSource.in(scene) && SoundManager::bgmAudioSource.in(scene)->isPlaying();
    }
};

using PlayerDeathTest = PlayerFixture;
using PlayerFeedbackTest = PlayerFixture;

// The lone PlayerDead has no listeners, so its call leaves the count at 0. Wiring adds to the
// listeners already there instead of replacing them, which is why a single SetDead then counts 2.
TEST_F(PlayerDeathTest, SetDeadRaisesTheDeathEventOncePerCallAndIsHarmlessWithoutListeners) {
    Object& other = scene.createObject("Lonely");
    other.addComponent<PlayerDead>().SetDead();
    EXPECT_EQ(probe.deaths, 0);
    Wiring(scene).wire(dead, "DeadHandler", {{"Probe", "DeathProbe", "Died"}});
    dead.SetDead();
    EXPECT_EQ(probe.deaths, 2) << "the template's listener and the one just added, once each";
}

TEST_F(PlayerDeathTest, ARunnerHitKillsOnceWithTheHitSoundStoppingTheMusicAndNothingAfterTheStrip) {
    // Music has to be playing first, or its silence after the hit would prove nothing.
    SoundManager::PlayBgm(scene);
    ASSERT_TRUE(musicPlaying());
    runThrough({0, 0, 0});
    EXPECT_EQ(probe.deaths, 1);
    EXPECT_EQ(audio.count(Kind::PlayOneShot, "pf-hit"), 1u);
    EXPECT_FALSE(musicPlaying()) << "the hit sound stops the music";
    EXPECT_EQ(animator.currentState(0), "PlayerDie");
    // The missing collider is what keeps the second runner below from touching the player.
    EXPECT_EQ(player.getComponent<BoxCollider>(), nullptr);

    runThrough({0, 0, 0});
    EXPECT_EQ(probe.deaths, 1) << "a stripped player is not hit again";
    EXPECT_EQ(audio.count(Kind::PlayOneShot, "pf-hit"), 1u);
}

TEST_F(PlayerDeathTest, TwoRunnersArrivingInTheSameFrameKillOnce) {
    Object& a = scene.createObject("RunnerA");
    Object& b = scene.createObject("RunnerB");
    for (Object* r : {&a, &b}) {
        r->addComponent<EnemyCollision>();
        r->addComponent<CarSound>();
        Object& body = scene.createObject("Model", r);
        body.addComponent<EnemyViewCollision>();
        body.addComponent<BoxCollider>().isTrigger = true;
        // Both wait out of reach for a frame, and are then moved to 0.2 on either side of the
        // player, so that both contacts fall into the same step.
        r->transform().setLocalPosition({0, 0, 30});
    }
    game.frames(1);
    LogCapture logs;
    a.transform().setLocalPosition({0, 0, 0.2f});
    b.transform().setLocalPosition({0, 0, -0.2f});
    game.frames(2);
    EXPECT_EQ(probe.deaths, 1);
    // The second contact meets a player that the first has already stripped. It must be dropped
    // without a complaint, so any logged line fails the test.
    for (const auto& line : logs.lines()) ADD_FAILURE() << "logged: " << line;
}

TEST_F(PlayerDeathTest, RemovePlayerScriptStripsControlsAndPhysicsButKeepsMovement) {
    swipe({500, 800});  // a first hop, so the hop in progress below is the second
    movement.CommandMoveUP();
    // One frame puts the second hop under way, so the stripping happens in the middle of it.
    // Movement is kept so that the hop can still land, at x = 2.
    game.frames(1);
    dead.RemovePlayerScript();
    EXPECT_EQ(player.getComponent<MiniGestureRecognizer>(), nullptr);
    EXPECT_EQ(player.getComponent<PlayerDead>(), nullptr);
    EXPECT_EQ(player.getComponent<PlayerAni>(), nullptr);
    EXPECT_EQ(player.getComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(player.getComponent<BoxCollider>(), nullptr);
    EXPECT_NE(player.getComponent<PlayerMovement>(), nullptr);
    EXPECT_NE(player.getComponent<InputController>(), nullptr);
    game.seconds(0.2f);
    EXPECT_FLOAT_EQ(player.transform().position().x, 2.f) << "the hop in progress finishes";
    // InputController and PlayerMovement are both still there, but the recognizer that turns
    // strokes into swipes is gone, so the player stays at x = 2.
    swipe({500, 800});
    EXPECT_FLOAT_EQ(player.transform().position().x, 2.f) << "gestures no longer reach the hops";
}

TEST_F(PlayerDeathTest, GetLifeInsuranceClearsThePauseAndHidesTheRewardCover) {
    // Both are set to the opposite of the expected result, so that the call has something to undo.
    system.IsGamePause = true;
    system.RewardCover->setActive(true);
    dead.GetLifeInsurance();
    EXPECT_FALSE(system.IsGamePause);
    EXPECT_FALSE(system.RewardCover->activeSelf());
}

TEST_F(PlayerFeedbackTest, AHopFiresTheRunTriggerAndPlaysTheHopSound) {
    // Runs the whole chain from stroke to sound: gesture, swipe event, movement, then the two
    // listeners of WalkHandler.
    swipe({500, 800});
    EXPECT_FLOAT_EQ(player.transform().position().x, 1.f);
    EXPECT_EQ(audio.count(Kind::PlayOneShot, "pf-hop"), 1u);
    auto shot = audio.of(Kind::PlayOneShot)[0];
    EXPECT_FLOAT_EQ(shot.settings.spatialBlend, 0.f) << "the hop sound is not positional";
    EXPECT_EQ(animator.currentState(0), "Idle") << "the hop clip (0.1 s) is over by now";
    // The swipe helper runs past the end of the short hop clip, so the trigger is fired again by
    // hand and the state read one frame later, while the clip is still playing.
    ani.Move();
    game.frames(1);
    EXPECT_EQ(animator.currentState(0), "Hop");
}

TEST_F(PlayerFeedbackTest, ADryDeathPlaysPlayerDieFromItsBeginning) {
    dead.SetDead();
    game.frames(1);
    EXPECT_EQ(animator.currentState(0), "PlayerDie");
    // With a clip of 0.5 s, a value below 0.1 means that less than 0.05 s of it has passed.
    EXPECT_LT(animator.normalizedTime(0), 0.1f) << "played from its beginning";
}

TEST_F(PlayerFeedbackTest, AHopIntoWaterSplashesAtThePlayerAndSinks) {
    swipe({200, 500});  // left: +z, towards the water row at z = 2
    swipe({200, 500});
    EXPECT_TRUE(movement.InToWater);
    EXPECT_EQ(probe.deaths, 1);
    EXPECT_EQ(animator.currentState(0), "PlayerWater");
    // The splash is recorded as Play, not as PlayOneShot like the hop and hit sounds, and it is
    // positional. Other sounds may share that kind, so the loop picks it out by clip name.
    auto splashes = audio.of(Kind::Play);
    size_t n = 0;
    for (auto& r : splashes)
        if (r.clip.name == "pf-splash") {
            ++n;
            EXPECT_FLOAT_EQ(r.settings.spatialBlend, 1.f);
            EXPECT_FLOAT_EQ(r.settings.position.z, 1.f) << "at the player as the hop starts";
        }
    EXPECT_EQ(n, 1u);
}

TEST_F(PlayerFeedbackTest, CloseCrossRemovesTheMarkerOnceAndThenFindsNothing) {
    // A Ref turns false once its object is destroyed, so the marker can be checked without
    // touching the dead object.
    Ref<Object> marker(cross);
    ani.CloseCross();
    EXPECT_FALSE(marker);
    // The second call finds no marker, and the equal object count shows that it neither removed
    // something else nor created anything.
    size_t before = scene.objectCount();
    ani.CloseCross();
    EXPECT_EQ(scene.objectCount(), before);
}

}  // namespace
