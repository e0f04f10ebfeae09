/*
 * Checks how a chunk sets itself up and what the spawners below it create: armed lanes, chests,
 * the player and decorations, with a log entry where content is missing or doubled. Some tests
 * call InitThisMap on a single chunk, while others call ResetMap on the chain and run half a
 * second of frames so that it can place its chunks. Spawners have to hang below a chunk before
 * either call, since set-up is what collects them. Decorations differ: they appear in an ordinary
 * frame without a set-up call from the test.
 */
#include "WorldScene.h"

#include "game/core/GameAssets.h"
#include "game/world/CarFactory.h"
#include "game/world/PlayerFactory.h"
#include "game/world/TreasureFactory.h"
#include "game/world/TreeFactory.h"
#include "game/world/destoryer.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

using platform::Object;
using platform::Vec3;
using testing_support::WorldScene;

namespace {

// A catalogue with two chest templates, installed for the test and removed after it.
struct ChunkAssemblyTest : ::testing::Test {
    // Declared first because the templates below are created in its scene. The 4 is the number of
    // chunks in the pool.
    WorldScene w{4};
    Object* chest0 = &w.scene.createTemplate("Chest0");
    Object* chest1 = &w.scene.createTemplate("Chest1");

    void SetUp() override {
        auto assets = std::make_unique<game::GameAssets>();
        assets->TreasureViewArray = {chest0, chest1};
        // The catalogue is handed over here and the local pointer is left empty, so tests that
        // change it fetch it again through GameAssets::i.
        game::GameAssets::adopt(w.scene, std::move(assets));
    }
    // gtest calls this before it destroys the fixture's members, so the scene still exists when
    // its catalogue is removed.
    void TearDown() override { game::GameAssets::reset(w.scene); }

    // Hangs a spawner below the chunk, with its place relative to the chunk's root: local x 3 in a
    // chunk at 8 lands at 11. The place is set before the component is added.
    template <class T>
    T& spawnerIn(Object& chunk, Vec3 local, const std::string& name) {
        Object& o = w.scene.createObject(name, &chunk);
        o.transform().setLocalPosition(local);
        return o.addComponent<T>();
    }
};

TEST_F(ChunkAssemblyTest, SetUpCollectsDescendantsDepthFirstAndArmsLanesInThatOrder) {
    Object& chunk = *w.chunks[0];
    Object& a = w.scene.createObject("A", &chunk);
    Object& a1 = w.scene.createObject("A1", &a);
    Object& a1a = w.scene.createObject("A1a", &a1);
    Object& a2 = w.scene.createObject("A2", &a);
    Object& b = w.scene.createObject("B", &chunk);
    // The lanes are added in the order B, A, A1a, which differs from the tree order, so the checks
    // below can tell a depth-first walk from creation order.
    auto& laneB = b.addComponent<game::CarFactory>();
    auto& laneA = a.addComponent<game::CarFactory>();
    auto& laneA1a = a1a.addComponent<game::CarFactory>();
    a1a.addComponent<game::CarFactory>();  // only the first of a kind on one object counts
    auto& map = *chunk.getComponent<game::Map>();
    map.InitThisMap();
    std::vector<Object*> seen;
    for (auto& r : map.listOfChildren) seen.push_back(r.get());
    EXPECT_EQ(seen, (std::vector<Object*>{&a, &a1, &a1a, &a2, &b}));
    ASSERT_EQ(map.CarSpawners.size(), 3u);
    EXPECT_EQ(map.CarSpawners[0].get(), &laneA);
    EXPECT_EQ(map.CarSpawners[1].get(), &laneA1a);
    EXPECT_EQ(map.CarSpawners[2].get(), &laneB);
    // An armed lane is one with its proximity check pending.
    for (auto* lane : {&laneA, &laneA1a, &laneB}) EXPECT_TRUE(lane->isInvoking("CheckNeedToInit"));
    EXPECT_FALSE(map.TreaureSpawner);
    EXPECT_FALSE(map.playerSpawner);
}

TEST_F(ChunkAssemblyTest, ChunkWithoutSpawnersSetsUpWithoutEffect) {
    size_t before = w.scene.objectCount();
    w.chunks[0]->getComponent<game::Map>()->InitThisMap();
    EXPECT_TRUE(w.chunks[0]->getComponent<game::Map>()->isSetUp());
    EXPECT_EQ(w.scene.objectCount(), before);
}

TEST_F(ChunkAssemblyTest, ChestsSkipTheFirstChunkAndAlternateTemplatesStartingWithOne) {
    // Every chunk gets a spot, the first one included, so three chests from four spots show that
    // the first chunk was skipped.
    for (auto* c : w.chunks) spawnerIn<game::TreasureFactory>(*c, {3.f, 0.f, 1.f}, "ChestSpot");
    w.chain.ResetMap();
    w.seconds(0.5f);
    auto chests = w.scene.findWithTag("Treasure");
    ASSERT_EQ(chests.size(), 3u);
    // Chunks 1, 2, 3 of the chain stand at 8, 23 and 38; their chests at root x + 3.
    std::vector<std::pair<std::string, float>> got;
    for (auto* c : chests) got.emplace_back(c->name(), c->transform().position().x);
    // Sorting by x keeps the check independent of the order in which findWithTag lists the chests.
    std::sort(got.begin(), got.end(), [](auto& l, auto& r) { return l.second < r.second; });
    EXPECT_EQ(got, (std::vector<std::pair<std::string, float>>{
                       {"Chest1", 11.f}, {"Chest0", 26.f}, {"Chest1", 41.f}}));
    for (auto* c : chests) {
        EXPECT_EQ(c->parent(), nullptr);  // stays put when the chunk moves
        EXPECT_TRUE(c->activeSelf());
        EXPECT_EQ(c->transform().position().z, 1.f);
    }
}

TEST_F(ChunkAssemblyTest, MissingChestTemplateCreatesNothingButKeepsTheChunk) {
    // Only index 0 is left. Chunks 1 and 3 of the chain ask for template 1 and get nothing, while
    // chunk 2 still gets its chest.
    game::GameAssets::i(w.scene)->TreasureViewArray.resize(1);
    for (auto* c : w.chunks) spawnerIn<game::TreasureFactory>(*c, {3.f, 0.f, 0.f}, "ChestSpot");
    platform::LogCapture log;
    w.chain.ResetMap();
    w.seconds(0.5f);
    EXPECT_EQ(w.chain.CurMaps.size(), 4u);
    EXPECT_EQ(w.scene.countWithTag("Treasure"), 1u);  // template 0 only: chunk 2 of the chain
    EXPECT_TRUE(log.contains("no chest template 1"));
}

TEST_F(ChunkAssemblyTest, PlayerSpawnerActsOnlyWhereItLandsAtFiveOrLess) {
    Object& playerT = w.scene.createTemplate("PlayerT");
    w.poolManager->OrlPlayer = &playerT;
    struct Case {
        float x;
        bool spawns;
    };
    for (Case c : {Case{5.f, true}, Case{5.5f, false}, Case{-3.f, true}}) {
        Object& chunk = *w.chunks[0];
        // The spot sits 7 inside the chunk, so the chunk is moved to make it land on the case's x:
        // 5 needs the chunk at -2. A rule that looked at the local 7 would spawn in none of the
        // cases.
        chunk.transform().setPosition({c.x - 7.f, 0.f, 0.f});
        static int n = 0;
        auto& spawner =
            spawnerIn<game::PlayerFactory>(chunk, {7.f, 0.f, 2.f}, "PlayerSpot" + std::to_string(n++));
        // Without this the player from the case before would still be set and would hide a wrong
        // result.
        w.data.Player = nullptr;
        chunk.getComponent<game::Map>()->InitThisMap();
        SCOPED_TRACE(c.x);
        if (c.spawns) {
            ASSERT_TRUE(w.data.Player);
            EXPECT_EQ(w.data.Player->transform().position(), Vec3(c.x, 0.f, 2.f));
            EXPECT_EQ(w.data.Player->parent(), nullptr);
            EXPECT_EQ(w.data.Player->name(), "PlayerT");
        } else {
            EXPECT_FALSE(w.data.Player);
        }
        // The next case sets up the same chunk again, and two PlayerFactory components in one
        // chunk would stop that set-up.
        w.scene.destroy(spawner.object());
    }
}

TEST_F(ChunkAssemblyTest, FirstChunkOfAResetPlacesThePlayer) {
    Object& playerT = w.scene.createTemplate("PlayerT");
    w.poolManager->OrlPlayer = &playerT;
    // All four chunks carry a spot, but only the first lands within the limit: it ends up at 0,
    // while the chunk at 8 puts its spot at 15.
    for (auto* c : w.chunks) spawnerIn<game::PlayerFactory>(*c, {7.f, 0.f, 0.f}, "PlayerSpot");
    w.chain.ResetMap();
    w.seconds(0.5f);
    ASSERT_TRUE(w.data.Player);
    EXPECT_EQ(w.data.Player->transform().position(), Vec3(0.f));
    size_t players = 0;
    // The template has the same name but is not among the objects visited, so a count of 1 means
    // one spawned player.
    w.scene.forEachObject([&](Object& o) { players += o.name() == "PlayerT"; });
    EXPECT_EQ(players, 1u);
}

TEST_F(ChunkAssemblyTest, NoPlayerTemplateLogsAndCreatesNothing) {
    spawnerIn<game::PlayerFactory>(*w.chunks[0], {0.f, 0.f, 0.f}, "PlayerSpot");
    platform::LogCapture log;
    w.chunks[0]->getComponent<game::Map>()->InitThisMap();
    EXPECT_FALSE(w.data.Player);
    EXPECT_TRUE(log.contains("no player template"));
}

TEST_F(ChunkAssemblyTest, TwoPlayerSpawnersInOneChunkStopTheSetUpBeforeArming) {
    Object& chunk = *w.chunks[0];
    auto& lane = spawnerIn<game::CarFactory>(chunk, {1.f, 0.f, 5.f}, "Lane");
    spawnerIn<game::PlayerFactory>(chunk, {7.f, 0.f, 0.f}, "PlayerSpotA");
    spawnerIn<game::PlayerFactory>(chunk, {8.f, 0.f, 0.f}, "PlayerSpotB");
    platform::LogCapture log;
    w.chain.ResetMap();
    w.seconds(0.5f);
    // The lane was valid by itself; it stays idle because set-up stops at the second player
    // spawner, before any lane is armed.
    EXPECT_FALSE(lane.isInvoking());
    EXPECT_TRUE(log.contains("more than one PlayerFactory"));
    // The broken chunk left the pool but is not part of the chain; the others are.
    for (auto& c : w.chain.CurMaps) EXPECT_NE(c.get(), &chunk);
    // A chunk whose set-up failed must not be counted: LevelWarp and CurMapIndex have to keep step
    // with CurMaps.
    EXPECT_EQ(w.chain.LevelWarp, static_cast<int32_t>(w.chain.CurMaps.size()));
    EXPECT_EQ(w.chain.CurMapIndex.size(), w.chain.CurMaps.size());
}

TEST_F(ChunkAssemblyTest, DecorationIsCreatedOnceBesideItsSpawner) {
    Object& treeT = w.scene.createTemplate("TreeT");
    Object& chunk = *w.chunks[0];
    // The extra level between chunk and spot shows where the decoration goes: it becomes a child
    // of Row, beside the spot, and not of the chunk or the spot.
    Object& row = w.scene.createObject("Row", &chunk);
    Object& spot = w.scene.createObject("TreeSpot", &row);
    spot.transform().setLocalPosition({2.f, 3.f, -1.f});
    auto& trees = spot.addComponent<game::TreeFactory>();
    trees.SpawnTemplates = {&treeT};
    w.frames(1);
    ASSERT_EQ(row.childCount(), 2u);
    Object* deco = row.child(1);
    EXPECT_EQ(deco->name(), "TreeT");
    // x and z are taken from the spot, while its height of 3 is replaced by 0.5.
    EXPECT_EQ(deco->transform().position(), Vec3(2.f, 0.5f, -1.f));
    // Placing the chunk again moves the decoration with it and makes no second one.
    chunk.transform().setPosition({30.f, 0.f, 0.f});
    chunk.getComponent<game::Map>()->InitThisMap();
    w.frames(1);
    EXPECT_EQ(row.childCount(), 2u);
    EXPECT_EQ(deco->transform().position(), Vec3(32.f, 0.5f, -1.f));
}

TEST_F(ChunkAssemblyTest, EmptyDecorationListLogsAndCreatesNothing) {
    Object& spot = w.scene.createObject("TreeSpot", w.chunks[0]);
    spot.addComponent<game::TreeFactory>();
    platform::LogCapture log;
    w.frames(1);
    // The one child is the spot itself.
    EXPECT_EQ(w.chunks[0]->childCount(), 1u);
    EXPECT_TRUE(log.contains("SpawnTemplates is empty"));
}

TEST_F(ChunkAssemblyTest, RemovalHooksDestroyTheirOwnObjectWithChildren) {
    Object& a = w.scene.createObject("A", w.chunks[0]);
    Object& child = w.scene.createObject("Child", &a);
    platform::Ref<Object> childRef(&child);
    // The component destroys the object it sits on, so neither it nor a may be used after this
    // call. The child's Ref is empty at once, with no frame run in between.
    a.addComponent<game::destoryer>().DisSpawn();
    EXPECT_FALSE(childRef);
    auto& t = spawnerIn<game::TreasureFactory>(*w.chunks[1], {}, "T");
    platform::Ref<Object> tRef(&t.object());
    t.disspawn();
    EXPECT_FALSE(tRef);
}

}  // namespace
