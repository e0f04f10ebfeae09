#include "RunnerCatalogue.h"
#include "WorldScene.h"

#include "game/world/CarFactory.h"
#include "game/world/PlayerFactory.h"
#include "game/world/TreasureFactory.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::Object;
using platform::Vec3;
using testing_support::RunnerCatalogue;
using testing_support::WorldScene;

namespace {

// Six chunks that each hold a player spawner at local x 7, a chest spawner at local x 10 and a
// lane on either edge at local x 3, with the chain wired to the level counter as in the game.
struct RoadScene : WorldScene {
    RunnerCatalogue catalogue{scene, 6.f, 2.f};
    Object& playerT = scene.createTemplate("PlayerT");
    Object& chest0 = scene.createTemplate("Chest0");
    Object& chest1 = scene.createTemplate("Chest1");

    RoadScene() : WorldScene(0, 21) {
        for (int i = 0; i < 6; ++i) {
            Object& c = addChunk("Chunk" + std::to_string(i));
            place<game::PlayerFactory>(c, {7.f, 0.f, 0.f});
            place<game::TreasureFactory>(c, {10.f, 0.f, 1.f});
            place<game::CarFactory>(c, {3.f, 0.f, 5.f});
            place<game::CarFactory>(c, {3.f, 0.f, -5.f});
        }
        scene.destroy(*poolManager);
        poolManager = &pool.addComponent<game::ObjectPoolManager>();
        poolManager->OrlPlayer = &playerT;
        game::GameAssets::i(scene)->TreasureViewArray = {&chest0, &chest1};
        const auto& mm = platform::kindOf<game::MapManager>();
        level.LevelUpHandler.addBinding(chain, *mm.findOperation("AddMap", platform::ValueKind::None));
        level.LevelUpHandler.addBinding(chain, *mm.findOperation("RemoveLastestMapDelay"));
        frames(1);
    }
    template <class T>
    void place(Object& chunk, Vec3 local) {
        Object& o = scene.createObject("Spot", &chunk);
        o.transform().setLocalPosition(local);
        o.addComponent<T>();
    }
    std::vector<float> chestXs() const {
        std::vector<float> xs;
        for (Object* o : scene.findWithTag("Treasure")) xs.push_back(o->transform().position().x);
        std::sort(xs.begin(), xs.end());
        return xs;
    }
};

TEST(WorldRoadTest, ResetLaysTheStartOfARun) {
    RoadScene r;
    r.chain.ResetMap();
    r.seconds(0.5f);
    ASSERT_TRUE(r.data.Player);
    EXPECT_EQ(r.data.Player->transform().position(), Vec3(0.f));
    EXPECT_EQ(r.chestXs(), (std::vector<float>{18.f, 33.f, 48.f}));
    r.seconds(1.5f);
    // Lanes at x -4 and 11 are within reach of the player at 0, those at 26 and 41 are not.
    EXPECT_GT(r.scene.countWithTag("Car"), 0u);
    for (Object* car : r.scene.findWithTag("Car")) EXPECT_LE(car->transform().position().x, 22.f);
}

TEST(WorldRoadTest, LevelUpsAdvanceTheChainWithAChestPerNewChunk) {
    RoadScene r;
    r.chain.ResetMap();
    r.seconds(0.5f);
    Object* oldest = r.chain.CurMaps[0].get();
    r.data.Player->transform().setPosition({15.f, 0.f, 0.f});
    r.level.WalkLevelCheckListener(15.f);
    r.seconds(1.6f);
    EXPECT_EQ(r.rootsInUse(), (std::vector<float>{8.f, 23.f, 38.f, 53.f}));
    EXPECT_EQ(r.chestXs(), (std::vector<float>{18.f, 33.f, 48.f, 63.f}));
    // The returned chunk's lanes keep sending runners from where it was parked until their own
    // stop check (from 7 s after they started) finds the player past the x they were armed at;
    // DestroyChecker then clears those runners.
    auto parkedRunners = [&] {
        size_t n = 0;
        for (Object* car : r.scene.findWithTag("Car")) n += car->transform().position().x < -99.f;
        return n;
    };
    r.seconds(5.f);
    EXPECT_GT(parkedRunners(), 0u);
    r.seconds(25.f);
    EXPECT_EQ(parkedRunners(), 0u);
    for (Object* spot : oldest->children()) {
        if (auto* lane = spot->getComponent<game::CarFactory>()) {
            EXPECT_FALSE(lane->isInvoking());
        }
    }
    size_t players = 0;
    r.scene.forEachObject([&](Object& o) { players += o.name() == "PlayerT"; });
    EXPECT_EQ(players, 1u);  // no later chunk lands its player spawner at x <= 5
}

}  // namespace
