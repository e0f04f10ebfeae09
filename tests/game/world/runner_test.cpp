/*
 * Sends runners through a game scene and checks their movement, their removal behind the player
 * and what their contacts cause. A runner starts as a bare core; once frames run, its spawner
 * hangs a model below it, and that model reports contacts. Touching the player raises the death
 * event first and plays the hit sound second, which a probe confirms by reading the audio backend
 * from inside the event. The last test covers a spawner that places several models at given
 * points.
 */
#include "RunnerCatalogue.h"

#include "game/Kinds.h"
#include "game/audio/SoundManager.h"
#include "game/player/PlayerDead.h"
#include "game/world/EnemyViewCollision.h"
#include "game/world/MultiCarViewSpawner.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneLoader.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>

using platform::Object;
using platform::Vec3;
using testing_support::GameScene;
using testing_support::RunnerCatalogue;
using Sound = game::SoundEnum;

namespace {

// Counts the deaths that the player's DeadHandler reports (bound to it in scene data) and how
// many hit sounds had already played at the moment of each death.
class DeathProbe : public platform::Component {
  public:
    // The scene text in addPlayer refers to this kind and its operation by these exact strings.
    static void bind(platform::KindBuilder<DeathProbe>& k) {
        k.name("RunnerTestDeathProbe");
        k.op<&DeathProbe::Died>("Died");
    }
    void Died() {
        ++deaths;
        // Sampled inside the death event itself, because afterwards the order of death and sound
        // could no longer be told.
        hitsAtDeath = scene().service<platform::AudioSystem>().silentBackend()->count(
            platform::AudioRequest::Kind::PlayOneShot, "hit");
    }
    int deaths = 0;
    size_t hitsAtDeath = 0;
};

// The constructor prepares the kinds and clips, and addPlayer is separate so that a test can run
// without a player or add one late.
struct RunnerScene : GameScene {
    RunnerCatalogue catalogue{scene, 3.f, 2.f};
    platform::SilentAudioBackend& audio = *scene.service<platform::AudioSystem>().silentBackend();
    Object* player = nullptr;
    DeathProbe* probe = nullptr;

    RunnerScene() {
        game::registerGameKinds();
        // Called for its effect alone: the kind has to be known before scene text can name it.
        platform::kindOf<DeathProbe>();
        auto* assets = game::GameAssets::i(scene);
        // The clip names are what the tests count in the backend. The song lasts 60 s, so it
        // cannot run out by itself during a test of a few seconds.
        assets->soundAudioClipArray = {{Sound::HitByCar, {"hit", 1.f}}, {Sound::Bgm, {"song", 60.f}}};
    }

    // The player as the game builds it: a tagged object with a box, a body and its death event.
    void addPlayer(Vec3 at) {
        auto result = platform::loadSceneText(scene, R"({"objects": [
            {"name": "Probe", "components": [{"kind": "RunnerTestDeathProbe"}]},
            {"name": "Player", "tag": "Player", "components": [
              {"kind": "BoxCollider", "fields": {"size": [0.6, 0.6, 0.6]}},
              {"kind": "Rigidbody", "fields": {"isKinematic": true}},
              {"kind": "PlayerDead", "fields": {"DeadHandler": [
                {"target": "Probe", "kind": "RunnerTestDeathProbe", "op": "Died"}]}}]}]})",
                                              "runner test");
        // A failed ASSERT leaves only this helper, so the calling test would go on with probe and
        // player still null.
        ASSERT_TRUE(result.ok()) << result.message();
        // The roots come in the order of the scene text, the probe first and the player second.
        probe = result.roots[0]->getComponent<DeathProbe>();
        player = result.roots[1];
        player->transform().setPosition(at);
        data.Player = player;
    }

    // Speed, direction and model are set right after instantiation, before the next frame runs.
    // With toLeft the runner moves towards +z, otherwise towards -z.
    Object& runner(Vec3 at, float speed, bool toLeft) {
        Object& r = scene.instantiate(*catalogue.core, at, platform::Quat{1.f, 0.f, 0.f, 0.f});
        r.setTag("Car");
        r.getComponent<game::CarMovement>()->Speed = speed;
        r.getComponent<game::CarMovement>()->IsToLeft = toLeft;
        r.getComponent<game::CarViewSpawner>()->SpawnType = catalogue.models[0];
        return r;
    }
};

TEST(RunnerTest, MovesOnlyAlongZAtConstantSpeedThroughTheDispatcher) {
    RunnerScene s;
    // The baseline lets the test see one subscription per runner, and later that destroying the
    // runners removes both again.
    const size_t bare = s.dispatcher.globalUpdateDg.size();
    Object& toLeft = s.runner({3.f, 0.f, 2.f}, 3.f, true);
    Object& toRight = s.runner({4.f, 0.f, 2.f}, 1.5f, false);
    // The runners subscribe during this frame, so positions are sampled only after it.
    s.frames(1);
    EXPECT_EQ(s.dispatcher.globalUpdateDg.size(), bare + 2);
    const Vec3 a0 = toLeft.transform().position();
    const Vec3 b0 = toRight.transform().position();
    const Vec3 e0 = toLeft.transform().localEulerAngles();
    // Sixty frames are one second of game time, so speed 3 gives +3 in z and speed 1.5 gives -1.5
    // the other way.
    s.frames(60);
    EXPECT_NEAR(toLeft.transform().position().z - a0.z, 3.f, 1e-3f);
    EXPECT_NEAR(toRight.transform().position().z - b0.z, -1.5f, 1e-3f);
    EXPECT_EQ(toLeft.transform().position().x, a0.x);
    EXPECT_EQ(toLeft.transform().position().y, a0.y);
    EXPECT_EQ(toLeft.transform().localEulerAngles(), e0);
    // The model hangs half a unit below the runner and reports its contacts.
    ASSERT_EQ(toLeft.childCount(), 1u);
    EXPECT_EQ(toLeft.child(0)->transform().localPosition(), Vec3(0.f, -0.5f, 0.f));
    EXPECT_NE(toLeft.child(0)->getComponent<game::EnemyViewCollision>(), nullptr);
    s.scene.destroy(toLeft);
    s.scene.destroy(toRight);
    EXPECT_EQ(s.dispatcher.globalUpdateDg.size(), bare);
}

TEST(RunnerTest, RemovedBehindThePlayerOnlyPastTheExactBound) {
    struct Case {
        float behind;
        bool removed;
    };
    // With the player at x 20, the runners stand at 16, 15.99 and 23. Exactly 4 behind is still
    // kept, and the last one is ahead.
    for (Case c : {Case{4.f, false}, Case{4.01f, true}, Case{-3.f, false}}) {
        SCOPED_TRACE(c.behind);
        RunnerScene s;
        Object& p = s.scene.createObject("Player");
        p.transform().setPosition({20.f, 0.f, 0.f});
        s.data.Player = &p;
        // The reference turns false once the object is destroyed, so it can be tested after the
        // removal.
        platform::Ref<Object> r(&s.runner({20.f - c.behind, 0.f, 0.f}, 0.f, true));
        s.seconds(6.9f);
        EXPECT_TRUE(r);  // the first check comes 7 s after the runner appears
        s.seconds(0.2f);
        EXPECT_EQ(!r, c.removed);
        // Later time must not change the outcome for a runner that was kept.
        s.seconds(3.f);
        EXPECT_EQ(!r, c.removed);
    }
}

TEST(RunnerTest, WithoutAPlayerNothingIsRemoved) {
    RunnerScene s;
    platform::Ref<Object> r(&s.runner({-50.f, 0.f, 0.f}, 0.f, true));
    // Long enough to pass the first check at 7 s. At x -50 the runner would be far behind any
    // player near the origin.
    s.seconds(12.f);
    EXPECT_TRUE(r);
}

TEST(RunnerHitTest, PlayerEnteringRaisesDeathThenPlaysTheHitWhichStopsTheMusic) {
    RunnerScene s;
    s.addPlayer({5.f, 0.5f, 0.f});
    // The music has to be playing beforehand, or its silence at the end would prove nothing.
    game::SoundManager::PlayBgm(s.scene);
    ASSERT_TRUE(game::SoundManager::bgmAudioSource.in(s.scene)->isPlaying());
    // At 6 units per second the runner goes from z -3 to 3 in the second below and reaches the
    // player at z 0 halfway.
    s.runner({5.f, 1.f, -3.f}, 6.f, true);  // model at y 0.5, crossing the player's cell
    s.seconds(1.f);
    EXPECT_EQ(s.probe->deaths, 1);
    EXPECT_EQ(s.probe->hitsAtDeath, 0u);  // the death comes before the sound
    EXPECT_EQ(s.audio.count(platform::AudioRequest::Kind::PlayOneShot, "hit"), 1u);
    EXPECT_FALSE(game::SoundManager::bgmAudioSource.in(s.scene)->isPlaying());
}

TEST(RunnerHitTest, OtherCollidersPlayTheHitWithoutADeath) {
    RunnerScene s;
    // Kept at x 50, far from the lane, so that the crate is all the runner can meet.
    s.addPlayer({50.f, 0.5f, 0.f});
    Object& crate = s.scene.createObject("Crate");
    crate.transform().setPosition({5.f, 0.5f, 0.f});
    crate.addComponent<platform::BoxCollider>().setSize({0.6f, 0.6f, 0.6f});
    crate.addComponent<platform::Rigidbody>();
    // Same path as in the player test, but what stands at z 0 has no Player tag.
    s.runner({5.f, 1.f, -3.f}, 6.f, true);
    s.seconds(1.f);
    EXPECT_EQ(s.probe->deaths, 0);
    EXPECT_EQ(s.audio.count(platform::AudioRequest::Kind::PlayOneShot, "hit"), 1u);
}

TEST(RunnerHitTest, APlayerTaggedObjectWithoutItsDeathLosesTheContactAndSaysSo) {
    RunnerScene s;
    platform::LogCapture log;
    Object& stray = s.scene.createObject("Stray");
    stray.setTag("Player");
    stray.transform().setPosition({5.f, 0.5f, 0.f});
    stray.addComponent<platform::BoxCollider>().setSize({0.6f, 0.6f, 0.6f});
    stray.addComponent<platform::Rigidbody>();
    s.runner({5.f, 1.f, -3.f}, 6.f, true);
    s.seconds(1.f);
    // The contact is dropped before the sound, so the missing component costs the hit as well as
    // the death.
    EXPECT_EQ(s.audio.count(platform::AudioRequest::Kind::PlayOneShot, "hit"), 0u);
    ASSERT_EQ(log.lines().size(), 1u) << "one line of its own, no failure caught by the engine";
    EXPECT_NE(log.lines()[0].find("Stray is tagged Player but has no PlayerDead"), std::string::npos)
        << log.lines()[0];
    // The next runner meets a real player as before.
    s.addPlayer({8.f, 0.5f, 0.f});
    // The lane at x 8 stays clear of the stray object, which is still at x 5.
    s.runner({8.f, 1.f, -3.f}, 6.f, true);
    s.seconds(1.f);
    EXPECT_EQ(s.probe->deaths, 1);
    EXPECT_EQ(s.audio.count(platform::AudioRequest::Kind::PlayOneShot, "hit"), 1u);
}

TEST(RunnerHitTest, StrippedPlayerIsNoLongerHit) {
    RunnerScene s;
    s.addPlayer({5.f, 0.5f, 0.f});
    s.runner({5.f, 1.f, -3.f}, 6.f, true);
    s.seconds(1.f);
    ASSERT_EQ(s.probe->deaths, 1);
    // From here on the object still stands in the lane, but contacts with it must count for
    // nothing.
    s.player->getComponent<game::PlayerDead>()->RemovePlayerScript();
    s.runner({5.f, 1.f, -3.f}, 6.f, true);
    // Comes from the opposite side, so the player is passed in both directions. The two runners
    // also cross each other at z 0, and that must not add a hit sound either.
    s.runner({5.f, 1.f, 3.f}, 6.f, false);
    s.seconds(1.f);
    EXPECT_EQ(s.probe->deaths, 1);
    EXPECT_EQ(s.audio.count(platform::AudioRequest::Kind::PlayOneShot, "hit"), 1u);
}

TEST(RunnerTest, SeveralModelsGoToTheirSpawnPoints) {
    GameScene s;
    // A fixed seed makes the choice of models the same on every run.
    s.scene.random().reseed(3);
    Object& t1 = s.scene.createTemplate("HayA");
    Object& t2 = s.scene.createTemplate("HayB");
    Object& cart = s.scene.createObject("Cart");
    Object& p1 = s.scene.createObject("P1", &cart);
    Object& p2 = s.scene.createObject("P2", &cart);
    p1.transform().setLocalPosition({0.f, 1.f, 0.5f});
    p2.transform().setLocalPosition({0.f, 1.f, -0.5f});
    auto& multi = cart.addComponent<game::MultiCarViewSpawner>();
    multi.SpawnArrays = {&t1, &t2};
    multi.SpawnPoints = {&p1, &p2};
    s.frames(1);
    // Two spawn points plus one model for each. The models are added after the points, hence
    // children 2 and 3.
    ASSERT_EQ(cart.childCount(), 4u);
    for (size_t i : {2u, 3u}) {
        Object* m = cart.child(i);
        // Either template may turn up at either point, so the test does not fix the choice.
        EXPECT_TRUE(m->name() == "HayA" || m->name() == "HayB");
        EXPECT_EQ(m->getComponent<game::EnemyViewCollision>(), nullptr);
    }
    // The models are children of the cart and not of the points, so their local positions equal
    // those of the points.
    EXPECT_EQ(cart.child(2)->transform().localPosition(), Vec3(0.f, 1.f, 0.5f));
    EXPECT_EQ(cart.child(3)->transform().localPosition(), Vec3(0.f, 1.f, -0.5f));
}

}  // namespace
