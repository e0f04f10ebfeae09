/*
 * Spawns chests from two scene-data templates beside a player with a PlayerMovement component, and
 * checks when they fire, what opening sets off and what is left on the player's hop event. Each
 * test builds its own TreasureScene, spawns a chest, raises hops by hand and reads the outcome.
 * The player has to be in the run data before a chest is spawned, because the chest hooks itself
 * to the hop event in its start steps. Payouts need further frames, since they hang on an
 * animation event and not on the hop itself.
 */
#include "../presentation/PresentationScene.h"

#include "game/Kinds.h"
#include "game/player/PlayerMovement.h"
#include "game/rewards/TreasureAni.h"
#include "game/rewards/TreasureCollision.h"
#include "game/rewards/TreasureMovement.h"
#include "game/rewards/TreasureSound.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"

#include <gtest/gtest.h>

using platform::Object;
using platform::Vec3;
using testing_support::PresentationScene;

namespace {

// The two chest templates as the game's scene data wires them: the contact event opens and
// disarms, opening plays the animation and the sound, and the animation pays out 0.2 s in.
const char* kChestTemplates = R"({"templates": [
  {"name": "TreasureTestSmall", "components": [
    {"kind": "Animator", "fields": {
      "clips": [{"name": "Open", "length": 0.5, "events": [{"time": 0.2, "op": "PassCoinToPlayer"}]}],
      "states": [{"name": "Open", "clip": "Open"}]}},
    {"kind": "TreasureAni", "fields": {"animator": "@TreasureTestSmall"}},
    {"kind": "TreasureCollision", "fields": {"OnCollisionPlayer": [
      {"target": "@TreasureTestSmall", "kind": "TreasureMovement", "op": "OpenTreasure"},
      {"target": "@TreasureTestSmall", "kind": "TreasureCollision", "op": "DisArm"}]}},
    {"kind": "TreasureMovement", "fields": {"IsBig": false, "OpenTreasureHandler": [
      {"target": "@TreasureTestSmall", "kind": "TreasureAni", "op": "Open"},
      {"target": "@TreasureTestSmall", "kind": "TreasureSound", "op": "Open"}]}},
    {"kind": "TreasureSound"},
    {"kind": "BoxCollider", "fields": {"isTrigger": true}}]},
  {"name": "TreasureTestBig", "template": "TreasureTestSmall", "components": [
    {"kind": "TreasureAni", "fields": {"animator": "@TreasureTestBig"}},
    {"kind": "TreasureCollision", "fields": {"OnCollisionPlayer": [
      {"target": "@TreasureTestBig", "kind": "TreasureMovement", "op": "OpenTreasure"},
      {"target": "@TreasureTestBig", "kind": "TreasureCollision", "op": "DisArm"}]}},
    {"kind": "TreasureMovement", "fields": {"IsBig": true, "OpenTreasureHandler": [
      {"target": "@TreasureTestBig", "kind": "TreasureAni", "op": "Open"},
      {"target": "@TreasureTestBig", "kind": "TreasureSound", "op": "Open"}]}}]}
]})";

// The order of the members matters: movement is initialised by adding a component to player, so
// player has to come first.
struct TreasureScene : PresentationScene {
    Object& player;
    game::PlayerMovement& movement;
    Object* small = nullptr;
    Object* big = nullptr;

    TreasureScene()
        : player(scene.createObject("Player")), movement(player.addComponent<game::PlayerMovement>()) {
        // The template text names components by kind, so the kinds are registered before it is
        // loaded.
        game::registerGameKinds();
        player.setTag("Player");
        data.Player = &player;
        game::GameAssets::i(scene)->soundAudioClipArray.push_back(
            {game::SoundEnum::TreasureOpen, {"open", 1.f}});
        auto loaded = platform::loadSceneText(scene, kChestTemplates, "treasure test");
        // A failed load is recorded but construction goes on, because gtest's fatal assertions
        // cannot be used in a constructor.
        EXPECT_TRUE(loaded.ok()) << loaded.message();
        small = platform::Resources::of(scene).findTemplate("TreasureTestSmall");
        // The big template takes the small one as its base and lists just the components with "@"
        // references, so that they point at itself. IsBig is the one plain value that differs.
        big = platform::Resources::of(scene).findTemplate("TreasureTestBig");
        frames(1);
    }

    // A chest as the chest spawner creates one; its start steps run in the next frame, and it
    // may be gone after them.
    platform::Ref<Object> spawnChest(Object* tmpl, float x, float z = 0.f) {
        Object& c = scene.instantiate(*tmpl, {x, 0.f, z}, platform::Quat{1.f, 0.f, 0.f, 0.f});
        c.setTag("Treasure");
        c.setActive(true);
        // The Ref is taken before the frame runs, because a chest at x of 5 or less destroys
        // itself in its start steps. The Ref then tests false, where a plain pointer would dangle.
        platform::Ref<Object> ref(&c);
        frames(1);
        return ref;
    }
    // Dereferences at once, so it suits only chests that outlive their first frame, such as one at
    // x = 10.
    Object& chest(Object* tmpl, float x, float z = 0.f) { return *spawnChest(tmpl, x, z); }
    // A hop from the player's current cell: the hop event comes before the player moves.
    void hopFrom(float x, float z = 0.f) {
        player.transform().setPosition({x, 0.f, z});
        // With the player put at 9, this stands for the hop from 9 onto row 10.
        movement.WalkHandler.raise();
    }
    size_t hopListeners() const { return movement.WalkHandler.listenerCount(); }
};

// The cases fit one rule: player x + 1, rounded, must reach the rounded chest x. Player 12 gives
// 13 against 10 and fires; player 9.5 gives 10.5, which rounds to 10 and falls short of a chest at
// 11. The log line holds the player's x unrounded beside the chest's rounded row.
TEST(TreasureRowTest, FiresFromTheRowBeforeOrAnyRowPastIt) {
    struct Case {
        float chestX, playerX;
        bool fires;
        const char* logLine;
    };
    for (Case c : {Case{10.f, 9.f, true, "9 : 10"}, Case{10.f, 8.f, false, "8 : 10"},
                   Case{10.f, 12.f, true, "12 : 10"},
                   Case{10.5f, 9.f, true, "9 : 10"},        // halves round to even: row 10
                   Case{11.5f, 10.f, false, "10 : 12"},     // row 12
                   Case{10.f, 8.5f, true, "8.5 : 10"},      // 9.5 rounds to 10
                   Case{11.f, 9.5f, false, "9.5 : 11"}}) {  // 10.5 rounds to 10, not 11
        SCOPED_TRACE(c.logLine);
        TreasureScene s;
        Object& chest = s.chest(s.small, c.chestX, 3.f);  // the lateral distance never matters
        int fired = 0;
        chest.getComponent<game::TreasureCollision>()->OnCollisionPlayer.addListener([&] { ++fired; });
        // Capturing starts after the chest's start steps, so the expected single line comes from
        // the hop alone.
        platform::LogCapture log;
        s.hopFrom(c.playerX, -2.f);
        EXPECT_EQ(fired, c.fires ? 1 : 0);
        EXPECT_TRUE(log.count(c.logLine) == 1) << (log.lines().empty() ? "" : log.lines()[0]);
    }
}

TEST(TreasureTest, OpensOnceThenDisarmsLeavingNoListenerOnThePlayer) {
    TreasureScene s;
    Object& chest = s.chest(s.small, 10.f);
    auto* move = chest.getComponent<game::TreasureMovement>();
    auto* ani = chest.getComponent<game::TreasureAni>();
    EXPECT_EQ(s.hopListeners(), 1u);
    EXPECT_EQ(ani->animator->speed, 0.f);  // the closed pose: first frame of the opening
    EXPECT_EQ(ani->animator->currentState(0), "Open");
    int opened = 0;
    move->OpenTreasureHandler.addListener([&] { ++opened; });
    // From 8 the next row is 9, one short of the chest; from 9 it is 10 and the chest opens.
    s.hopFrom(8.f);
    EXPECT_FALSE(move->Opened);
    s.hopFrom(9.f);
    EXPECT_TRUE(move->Opened);
    EXPECT_EQ(opened, 1);
    // Disarming removes the whole TreasureCollision component, not just its listener. The movement
    // and animation components stay on the chest, so the pointers taken above remain usable.
    EXPECT_EQ(chest.getComponent<game::TreasureCollision>(), nullptr);
    EXPECT_EQ(s.hopListeners(), 0u);
    EXPECT_EQ(ani->animator->speed, 1.f);
    EXPECT_EQ(s.played(platform::AudioRequest::Kind::PlayOneShot, "open"), 1u);
    s.hopFrom(10.f);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(chest.destroyed());  // a small chest stays after paying out
}

TEST(TreasureTest, TwoFiringsBeforeDisarmingOpenOnce) {
    TreasureScene s;
    Object& chest = s.chest(s.small, 10.f);
    auto* collision = chest.getComponent<game::TreasureCollision>();
    // Leaves OpenTreasure as the only binding, so nothing disarms the chest and both hops below
    // reach row 10 (9 + 1 and 10 + 1). The single opening must then come from the opening side,
    // not from a missing listener.
    collision->OnCollisionPlayer.clear();
    collision->OnCollisionPlayer.addBinding(
        *chest.getComponent<game::TreasureMovement>(),
        *platform::kindOf<game::TreasureMovement>().findOperation("OpenTreasure"));
    int opened = 0;
    chest.getComponent<game::TreasureMovement>()->OpenTreasureHandler.addListener([&] { ++opened; });
    s.hopFrom(9.f);
    s.hopFrom(10.f);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(s.hopListeners(), 1u);  // never disarmed: still checking
    // Destroying a chest that is still armed must also take its listener off the player, or the
    // next hop would call into a dead component.
    s.scene.destroy(chest);
    EXPECT_EQ(s.hopListeners(), 0u);
}

TEST(TreasureTest, SmallChestAwardsCoinsFromItsOpeningAnimation) {
    TreasureScene s;
    s.chest(s.small, 10.f);
    s.hopFrom(9.f);
    EXPECT_TRUE(s.flyIns().empty());
    // The clip pays out at 0.2 s, so 0.25 s of frames passes the event; the check before it shows
    // that the hop alone pays nothing.
    s.seconds(0.25f);
    auto flies = s.flyIns();
    ASSERT_EQ(flies.size(), 1u);
    EXPECT_GE(flies[0]->numCoin, 10);
    EXPECT_LE(flies[0]->numCoin, 14);
    EXPECT_FALSE(s.rewardCover.activeSelf());
}

TEST(TreasureTest, BigChestShowsTheRewardCoverAndIsHandedToTheController) {
    TreasureScene s;
    Object& chest = s.chest(s.big, 10.f);
    s.hopFrom(9.f);
    s.seconds(0.25f);
    EXPECT_TRUE(s.flyIns().empty());
    EXPECT_TRUE(s.rewardCover.activeSelf());
    EXPECT_TRUE(s.game.IsGamePause);
    EXPECT_EQ(s.game.BigTreasureBox.get(), &chest);
    // The amount follows two leading characters. If no number comes after them, std::stoi throws
    // and gtest reports the test as failed.
    const int amount = std::stoi(s.rewardText.text.substr(2));
    EXPECT_GE(amount, 40);
    EXPECT_LE(amount, 54);
}

TEST(TreasureTest, ChestAtFiveOrLessRemovesItselfAtStartWithNoListenerLeft) {
    struct Case {
        float x;
        bool stays;
    };
    for (Case c : {Case{5.f, false}, Case{5.5f, true}, Case{-2.f, false}}) {
        SCOPED_TRACE(c.x);
        TreasureScene s;
        // The Ref is kept instead of calling chest(), which would dereference a chest that is
        // already gone for x = 5 and x = -2.
        platform::Ref<Object> chest = s.spawnChest(s.small, c.x);
        EXPECT_EQ(static_cast<bool>(chest), c.stays);
        EXPECT_EQ(s.hopListeners(), c.stays ? 1u : 0u);
    }
}

TEST(TreasureTest, PlayerEnteringTheTriggerBecomesTheFollowedPlayer) {
    TreasureScene s;
    Object& chest = s.chest(s.small, 10.f);
    Object& other = s.scene.createObject("OtherPlayer");
    other.setTag("Player");
    other.addComponent<platform::BoxCollider>();
    other.addComponent<platform::Rigidbody>();
    // The newcomer overlaps the chest's trigger box and carries the Player tag, a collider and a
    // body; the contact is reported within the two frames that follow.
    other.transform().setPosition({10.f, 0.f, 0.f});
    s.frames(2);
    // From here Player points at an object without a PlayerMovement, so a disarm that looked up
    // the hop event through it would find nothing to leave.
    EXPECT_EQ(chest.getComponent<game::TreasureCollision>()->Player.get(), &other);
    // Disarming still takes the listener off the hop event it was added to.
    chest.getComponent<game::TreasureCollision>()->DisArm();
    EXPECT_EQ(s.hopListeners(), 0u);
}

TEST(TreasureTest, WithoutAPlayerTheChestNeverFires) {
    TreasureScene s;
    // This has to precede the spawn. The tagged player object still exists and still hops, so the
    // test also shows that the chest relies on the run data and does not search by tag.
    s.data.Player = nullptr;
    platform::LogCapture log;
    Object& chest = s.chest(s.small, 10.f);
    EXPECT_FALSE(log.lines().empty());
    EXPECT_EQ(s.hopListeners(), 0u);
    s.hopFrom(9.f);
    EXPECT_FALSE(chest.getComponent<game::TreasureMovement>()->Opened);
}

}  // namespace
