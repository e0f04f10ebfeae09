// The shipped player, as the game scene spawns it, gives the feedback its components promise:
// gestures hop it with the hop animation and sound once touch is allowed, and a death plays the
// dry or the water animation and strips its controls and physics.
#include "game/Kinds.h"
#include "game/audio/SoundManager.h"
#include "game/core/SharedData.h"
#include "game/economy/GameSystemExample.h"
#include "game/player/MiniGestureRecognizer.h"
#include "game/player/PlayerDead.h"
#include "game/player/PlayerMovement.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>

using namespace platform;

namespace {

// Loads the game scene from its asset file for each test, so the checks run against the player
// that scene really spawns and not a hand-built one.
struct ShippedPlayerTest : ::testing::Test {
    Scene scene;
    Ref<Object> player;
    Animator* animator = nullptr;

    // The kinds are registered before the scene file is loaded, and half a second runs before
    // Player is read from the shared data. The fatal ASSERTs keep a test body from running with a
    // null player or animator.
    void SetUp() override {
        game::registerGameKinds();
        auto result = loadSceneFile(scene, Resources::of(scene).assetDir().string() + "/scenes/game.json");
        ASSERT_TRUE(result.ok()) << result.message();
        testing_support::runFor(scene, 0.5f);
        player = game::VarDataBase::instance(scene)->Player;
        ASSERT_TRUE(player);
        animator =
            player->findChild("Model") ? player->findChild("Model")->getComponent<Animator>() : nullptr;
        ASSERT_NE(animator, nullptr) << "the player's model carries its animator";
    }
    // A component of the player, which the template must provide.
    template <class T>
    T& part() {
        // Throws instead of returning null, so a component lost from the template ends the test
        // with a message and the callers can use the reference at once.
        T* c = player->getComponent<T>();
        if (!c) throw std::runtime_error("the player has no " + std::string(typeid(T).name()));
        return *c;
    }
    // Both halves are needed: the first test shows that ToStart without AllowTouch leaves a swipe
    // without effect.
    void giveControl() {
        game::GameSystemExample::Instance(scene)->AllowTouch = true;
        part<game::MiniGestureRecognizer>().ToStart();
    }
    // Counts one-shot requests whose name matches the playerMove clip. A missing clip also gives
    // 0, so only the later expectation of 1 proves that the clip exists and was played.
    size_t hopSounds() {
        const AudioClip* clip =
            game::SoundManager::GetAudioClip(scene, game::SoundManager::SoundEnum::playerMove);
        return clip ? scene.service<AudioSystem>().silentBackend()->count(AudioRequest::Kind::PlayOneShot,
                                                                          clip->name)
                    : 0;
    }
};

TEST_F(ShippedPlayerTest, SwipesHopOnlyOnceTouchIsAllowedWithTheHopAnimationAndSound) {
    ScriptedInput& script = scene.service<Input>().scripted();
    part<game::MiniGestureRecognizer>().ToStart();
    // The stroke's frame count plus ten more gives a hop, had one started, time to show in x.
    testing_support::runFrames(scene, script.stroke({540, 900}, {540, 1200}) + 10);
    EXPECT_FLOAT_EQ(player->transform().position().x, 0.f) << "touch is blocked before the life check";

    giveControl();
    LogCapture logs;
    // Doubles as proof that the blocked swipe was silent, and as the baseline for the single sound
    // expected below.
    ASSERT_EQ(hopSounds(), 0u);
    // One frame past the stroke catches the hop while it is still running; the 0.2 seconds after
    // that let it land and fall back to Idle.
    testing_support::runFrames(scene, script.stroke({540, 900}, {540, 1200}) + 1);
    EXPECT_EQ(animator->currentState(0), "Hop");
    testing_support::runFor(scene, 0.2f);
    EXPECT_FLOAT_EQ(player->transform().position().x, 1.f);
    EXPECT_EQ(animator->currentState(0), "Idle");
    EXPECT_EQ(hopSounds(), 1u);
    // The capture opened before the swipe, so a line naming the Animator during the hop or the
    // return to Idle fails the test.
    for (const auto& line : logs.lines()) EXPECT_EQ(line.find("Animator"), std::string::npos) << line;
}

TEST_F(ShippedPlayerTest, ADryDeathPlaysPlayerDieAndStripsThePlayer) {
    // No frame is run after SetDead, so the animation and the removals must be visible as soon as
    // it returns.
    part<game::PlayerDead>().SetDead();
    EXPECT_EQ(animator->currentState(0), "PlayerDie");
    EXPECT_EQ(player->getComponent<game::MiniGestureRecognizer>(), nullptr);
    EXPECT_EQ(player->getComponent<game::PlayerDead>(), nullptr);
    EXPECT_EQ(player->getComponent<BoxCollider>(), nullptr);
    // PlayerMovement has to outlive the stripping that takes the recognizer, PlayerDead and the
    // collider.
    EXPECT_NE(player->getComponent<game::PlayerMovement>(), nullptr);
}

TEST_F(ShippedPlayerTest, ADeathInWaterPlaysPlayerWater) {
    // The flag is set by hand instead of hopping onto water, which leaves it as the one difference
    // from the dry death.
    part<game::PlayerMovement>().InToWater = true;
    part<game::PlayerDead>().SetDead();
    EXPECT_EQ(animator->currentState(0), "PlayerWater");
}

}  // namespace
