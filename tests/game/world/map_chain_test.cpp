/*
 * Steps a chain of map chunks through simulated time and checks it against the pool that the
 * chunks are taken from. ResetMap only starts a build. The chunks arrive one by one as seconds()
 * advances the clock, so a test must let time pass before it reads the chain. Taking a chunk
 * removes it from the pool's list and returning it appends it, so chain size and pool size are
 * checked together. Level-ups reach the chain through an event binding, and the last tests check
 * that a reset wins over work still scheduled.
 */
#include "WorldScene.h"

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using testing_support::WorldScene;

namespace {

// Root i lies at i * levelLength - levelLength / 2, with the half truncated to a whole number.
// Length 15 has half 7 and gives -7, 8, 23, 38; length 5 has half 2 and gives -2, 3, 8, 13.
struct RootsCase {
    int32_t levelLength;
    std::vector<float> roots;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const RootsCase& c, std::ostream* os) {
    *os << "LevelLength " << c.levelLength << ", roots";
    for (float r : c.roots) *os << ' ' << r;
}

class ChainRootsTest : public ::testing::TestWithParam<RootsCase> {};

TEST_P(ChainRootsTest, ResetPlacesFourChunksOneEveryTenthOfASecond) {
    WorldScene w;
    w.level.LevelLength = GetParam().levelLength;
    w.chain.ResetMap();
    EXPECT_EQ(w.chain.LevelWarp, 0);
    // Between the first add at about 0.1 s and the second at 0.2 s. The next step ends at 0.45 s,
    // after the fourth.
    w.seconds(0.15f);
    EXPECT_EQ(w.chain.CurMaps.size(), 1u);
    w.seconds(0.3f);
    EXPECT_EQ(w.rootsInUse(), GetParam().roots);
    EXPECT_EQ(w.chain.LevelWarp, 4);
    EXPECT_EQ(w.chain.CurMapIndex.size(), 4u);
    // The default scene has six chunks, so four in the chain leave two.
    EXPECT_EQ(w.poolManager->MapPool.size(), 2u);
    // Chunks stay children of the pool whether in use or not.
    for (auto* c : w.chunks) EXPECT_EQ(c->parent(), &w.pool);
}

// The odd lengths show the truncated half, while 16 halves exactly to 8.
INSTANTIATE_TEST_SUITE_P(LevelLengths, ChainRootsTest,
                         ::testing::Values(RootsCase{15, {-7.f, 8.f, 23.f, 38.f}},
                                           RootsCase{16, {-8.f, 8.f, 24.f, 40.f}},
                                           RootsCase{5, {-2.f, 3.f, 8.f, 13.f}}),
                         [](const ::testing::TestParamInfo<RootsCase>& p) {
                             // The suffix must be unique and made of letters, digits or
                             // underscores to be a valid gtest name.
                             return "LevelLength" + std::to_string(p.param.levelLength);
                         });

TEST(ChainTest, RecordHoldsThePoolIndicesOfAllButTheOldestChunk) {
    WorldScene w;
    // Planted one past the three slots that the record uses, to show that writing it leaves other
    // keys alone.
    platform::settings(w.scene).setInt("ARRAYTEST3", 99);
    w.chain.ResetMap();
    w.seconds(0.41f);
    EXPECT_FALSE(platform::settings(w.scene).hasKey("ARRAYTEST0"));  // written only after the fourth add
    w.seconds(0.05f);
    const auto& idx = w.chain.CurMapIndex;
    ASSERT_EQ(idx.size(), 4u);
    // Slot n holds idx[n + 1], so the oldest chunk's idx[0] appears nowhere in the record.
    EXPECT_EQ(platform::settings(w.scene).getInt("ARRAYTEST0", -1), idx[1]);
    EXPECT_EQ(platform::settings(w.scene).getInt("ARRAYTEST1", -1), idx[2]);
    EXPECT_EQ(platform::settings(w.scene).getInt("ARRAYTEST2", -1), idx[3]);
    EXPECT_EQ(platform::settings(w.scene).getInt("ARRAYTEST3", -1), 99);  // higher suffixes keep their value
}

TEST(ChainTest, IndicesAreThePoolPositionsAtTheMomentOfTaking) {
    WorldScene w(4);
    w.level.LevelLength = 15;
    w.chain.ResetMap();
    // Ends before the first timed add, so the three adds below are the only ones in the chain.
    w.seconds(0.05f);
    // Take by fixed positions: each take closes the gap, so index 0 three times walks the list.
    w.chain.AddMap(2);
    // Taking position 2 left chunks 0, 1, 3. This takes chunk 0 and leaves 1, 3, so the next take
    // at 0 yields chunk 1.
    w.chain.AddMap(0);
    w.chain.AddMap(0);
    EXPECT_EQ(w.chain.CurMaps[0].get(), w.chunks[2]);
    EXPECT_EQ(w.chain.CurMaps[1].get(), w.chunks[0]);
    EXPECT_EQ(w.chain.CurMaps[2].get(), w.chunks[1]);
    // Two different chunks both have index 0 here, so an index does not identify a chunk once the
    // list has changed.
    EXPECT_EQ(w.chain.CurMapIndex, (std::vector<int32_t>{2, 0, 0}));
}

TEST(PoolTest, TakingAndReturningKeepTheListInOrder) {
    WorldScene w(4);
    auto* A = w.chunks[0];
    auto* B = w.chunks[1];
    auto* C = w.chunks[2];
    auto* D = w.chunks[3];
    // Builds a fresh snapshot on each call, so it can be compared before and after every change to
    // the list.
    auto names = [&] {
        std::vector<platform::Object*> v;
        for (auto& r : w.poolManager->MapPool) v.push_back(r.get());
        return v;
    };
    EXPECT_EQ(names(), (std::vector<platform::Object*>{A, B, C, D}));
    auto taken = w.poolManager->GetMap(1, {3.f, 4.f, 5.f});
    EXPECT_EQ(taken.get(), B);
    EXPECT_EQ(B->transform().position(), platform::Vec3(3.f, 4.f, 5.f));
    EXPECT_EQ(names(), (std::vector<platform::Object*>{A, C, D}));
    w.poolManager->RestoreMap(B);
    // B comes back at the end and not at its old position 1.
    EXPECT_EQ(names(), (std::vector<platform::Object*>{A, C, D, B}));
    platform::Vec3 parked = B->transform().position();
    EXPECT_GE(parked.x, -200.f);
    EXPECT_LE(parked.x, -100.f);
    // Each parking coordinate is a whole number.
    for (float v : {parked.x, parked.y, parked.z}) EXPECT_EQ(v, std::floor(v));
    EXPECT_GE(parked.y, -100.f);
    EXPECT_LE(parked.y, 99.f);
    EXPECT_TRUE(B->activeSelf());  // returning neither deactivates nor disarms
}

TEST(PoolTest, RandomIndexCoversEveryPosition) {
    WorldScene w(5);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 500; ++i) {
        int32_t k = w.poolManager->GetRandomIndex();
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 5);
        ++seen[static_cast<size_t>(k)];
    }
    // 500 draws over five positions average 100 each. A floor of 60 is more than four standard
    // deviations (about 9) lower, so an even generator practically never fails here.
    for (int n : seen) EXPECT_GT(n, 60);
}

TEST(PoolTest, HiddenAllObjectDeactivatesChunksInUseToo) {
    WorldScene w(3);
    w.chain.ResetMap();
    // Enough time for all three chunks to enter the chain, which leaves the pool's own list empty.
    // Hiding must therefore reach chunks that are no longer in that list.
    w.seconds(0.5f);
    w.poolManager->HiddenAllObject();
    for (auto* c : w.chunks) EXPECT_FALSE(c->activeSelf());
}

TEST(ChainFailureTest, EmptyPoolAddsNothingAndSaysWhy) {
    WorldScene w(2);
    w.chain.ResetMap();
    platform::LogCapture log;
    // Four adds fall due but only two chunks exist. The failed adds must leave the counter and
    // both lists at 2.
    w.seconds(0.5f);
    EXPECT_EQ(w.chain.CurMaps.size(), 2u);
    EXPECT_EQ(w.chain.LevelWarp, 2);
    EXPECT_EQ(w.chain.CurMapIndex.size(), 2u);
    EXPECT_TRUE(log.contains("no chunk at pool index"));
}

TEST(ChainFailureTest, AddBeforeTheFirstResetFailsWithALoggedError) {
    WorldScene w;
    platform::LogCapture log;
    // The call reports failure through its result and the log, and leaves the chain untouched.
    EXPECT_FALSE(testing_support::callOp(w.chain, "AddMap"));
    EXPECT_TRUE(w.chain.CurMaps.empty());
    EXPECT_EQ(w.chain.LevelWarp, 0);
    EXPECT_FALSE(log.lines().empty());
}

TEST(LevelTest, OneLevelUpPerCallAtTheMark) {
    WorldScene w;
    int ups = 0;
    w.level.LevelUpHandler.addListener([&] { ++ups; });
    w.level.WalkLevelCheckListener(14.f);
    EXPECT_EQ(w.level.CurLevel, 1);
    w.level.WalkLevelCheckListener(15.f);
    EXPECT_EQ(w.level.CurLevel, 2);
    EXPECT_EQ(ups, 1);
    w.level.ResetLevel();
    EXPECT_EQ(w.level.CurLevel, 1);
    // The marks are 15 for leaving level 1, 30 for level 2 and 45 for level 3. Each call tests
    // only the current level's mark, so 40 needs two calls to reach level 3.
    w.level.WalkLevelCheckListener(40.f);  // far past 15 and 30: still only one
    EXPECT_EQ(w.level.CurLevel, 2);
    w.level.WalkLevelCheckListener(40.f);
    EXPECT_EQ(w.level.CurLevel, 3);
    w.level.WalkLevelCheckListener(40.f);  // below 45
    // Ordered comparisons with NaN are false, so no mark counts as reached.
    w.level.WalkLevelCheckListener(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(w.level.CurLevel, 3);
    EXPECT_EQ(ups, 3);
}

// The chain as scene data wires it: a level-up adds a chunk ahead and removes the oldest later.
struct WiredChain : WorldScene {
    // Uses EXPECT because the ASSERT macros return from the function and cannot be used in a
    // constructor. AddMap is looked up by its argument kind since another form takes an index. The
    // wait at the end leaves four of the seven chunks in the chain.
    WiredChain() : WorldScene(7) {
        const auto& mm = platform::kindOf<game::MapManager>();
        EXPECT_EQ(
            level.LevelUpHandler.addBinding(chain, *mm.findOperation("AddMap", platform::ValueKind::None)),
            "");
        EXPECT_EQ(level.LevelUpHandler.addBinding(chain, *mm.findOperation("RemoveLastestMapDelay")), "");
        EXPECT_EQ(level.LevelUpHandler.addBinding(chain, *mm.findOperation("UpdateRecordMapIndexDelay")), "");
        chain.ResetMap();
        seconds(0.5f);
    }
};

TEST(ChainTest, LevelUpAddsAheadThenReturnsTheOldestLater) {
    WiredChain w;
    w.level.WalkLevelCheckListener(15.f);
    // The new chunk is there at once, without any time passing: 4 * 15 - 7 = 53.
    EXPECT_EQ(w.rootsInUse(), (std::vector<float>{-7.f, 8.f, 23.f, 38.f, 53.f}));
    w.seconds(0.29f);
    EXPECT_EQ(w.chain.CurMaps.size(), 5u);
    // Brings the total to 1.54 s, by which time the delayed removal has returned the chunk at -7.
    w.seconds(1.25f);
    EXPECT_EQ(w.rootsInUse(), (std::vector<float>{8.f, 23.f, 38.f, 53.f}));
    EXPECT_EQ(w.chain.CurMapIndex.size(), 4u);
    EXPECT_EQ(w.poolManager->MapPool.size(), 3u);
}

TEST(ChainTest, ResetDuringThePendingRemovalStartsFromAnEmptyChain) {
    WiredChain w;
    w.level.WalkLevelCheckListener(15.f);
    ASSERT_EQ(w.chain.CurMaps.size(), 5u);
    w.chain.ResetMap();
    EXPECT_TRUE(w.chain.CurMaps.empty());
    EXPECT_EQ(w.poolManager->MapPool.size(), 7u);
    // A removal that survived the reset would take the new chunk at -7 out of the rebuilt chain.
    w.seconds(3.f);  // well past any removal the level-up had scheduled
    EXPECT_EQ(w.rootsInUse(), (std::vector<float>{-7.f, 8.f, 23.f, 38.f}));
    EXPECT_EQ(w.poolManager->MapPool.size(), 3u);
}

TEST(ChainTest, ResetWhileTheLastResetIsStillBuildingGivesFourChunks) {
    WorldScene w;
    w.chain.ResetMap();
    // Two chunks are placed and two adds are still due. If those outlived the second reset, they
    // would come on top of its own four.
    w.seconds(0.25f);
    w.chain.ResetMap();
    w.seconds(1.f);
    EXPECT_EQ(w.rootsInUse(), (std::vector<float>{-7.f, 8.f, 23.f, 38.f}));
    EXPECT_EQ(w.chain.CurMapIndex.size(), 4u);
    EXPECT_EQ(w.poolManager->MapPool.size(), 2u);
}

}  // namespace
