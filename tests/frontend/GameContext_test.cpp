// Games live in their contexts: two games in one process, interleaved frame by frame or played on
// two threads at once, each print exactly what they print alone; and a game made and dropped again
// and again leaves no memory behind. Both run the shipped game scene as the simulator loads it.
#include "frontend/Simulator.h"
#include "game/core/GameAssets.h"
#include "game/economy/LifeManager.h"
#include "platform/core/Context.h"
#include "platform/math/Random.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FARMHOP_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FARMHOP_TEST_ASAN 1
#endif
#ifdef FARMHOP_TEST_ASAN
// The sanitizer runtime's count of live heap bytes (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using frontend::SimOptions;
using frontend::Simulator;

namespace {

// A run through the life gate and a few hops, with dumps of the whole state on the way. A
// "frames N" line is played one frame at a time so that two games can take turns every frame.
const std::vector<std::string> kRoad = {
    "wait 1",     "press CheckLifeButton",
    "wait 0.5",   "press TitleButton",
    "frames 10",  "swipe up",
    "frames 25",  "swipe up",
    "frames 25",  "swipe left",
    "frames 25",  "dump",
    "swipe up",   "host setEntries 55",
    "frames 90",  "swipe right",
    "frames 25",  "swipe up",
    "frames 240", "dump",
};

SimOptions optionsFor(uint64_t seed) {
    SimOptions o;
    o.seed = seed;
    o.clock = platform::LocalDateTime{2026, 3, 14, 9, 0, 0, 0};
    return o;
}

// Plays step `i` of the road: one script line, or one frame of a "frames N" line (`frame` counts
// them). Returns false when the step is done.
bool playStep(Simulator& sim, const std::string& line, int frame, int lineNo) {
    if (line.rfind("frames ", 0) == 0) {
        if (frame >= std::stoi(line.substr(7))) return false;
        EXPECT_TRUE(sim.runLine("frames 1", lineNo));
        return true;
    }
    if (frame > 0) return false;
    EXPECT_TRUE(sim.runLine(line, lineNo)) << line;
    return true;
}

void playRoad(Simulator& sim) {
    for (size_t i = 0; i < kRoad.size(); ++i)
        for (int f = 0; playStep(sim, kRoad[i], f, static_cast<int>(i) + 1); ++f) {
        }
}

std::string soloRun(uint64_t seed) {
    std::ostringstream out;
    Simulator sim(optionsFor(seed), out);
    EXPECT_TRUE(sim.start());
    playRoad(sim);
    return out.str();
}

TEST(GameContext, TwoGamesInterleavedFrameByFrameEachPrintWhatTheyPrintAlone) {
    const std::string soloA = soloRun(3);
    const std::string soloB = soloRun(8);
    ASSERT_NE(soloA, soloB) << "the two seeds must give two different roads for this test to mean anything";

    std::ostringstream outA, outB;
    Simulator a(optionsFor(3), outA);
    Simulator b(optionsFor(8), outB);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    for (size_t i = 0; i < kRoad.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        bool moreA = true, moreB = true;
        for (int f = 0; moreA || moreB; ++f) {
            if (moreA) moreA = playStep(a, kRoad[i], f, lineNo);
            if (moreB) moreB = playStep(b, kRoad[i], f, lineNo);
        }
    }
    EXPECT_EQ(outA.str(), soloA);
    EXPECT_EQ(outB.str(), soloB);

    // Each game's one-instance components and random source are its own.
    auto livesA = game::LifeManager::Instance(a.scene());
    ASSERT_TRUE(livesA);
    EXPECT_EQ(&livesA->scene(), &a.scene());
    ASSERT_TRUE(game::LifeManager::Instance(b.scene()));
    EXPECT_EQ(&game::LifeManager::Instance(b.scene())->scene(), &b.scene());
    const uint32_t drawA = a.scene().random().nextU32();
    EXPECT_NE(b.scene().random().nextU32(), drawA);
}

TEST(GameContext, TwoGamesOnTwoThreadsAtOnceEachPrintWhatTheyPrintAlone) {
    const std::string soloA = soloRun(3);
    const std::string soloB = soloRun(8);
    // Both games are made here and played on threads of their own, started together: nothing of a
    // game is bound to the thread that made it, and what games share (the kind registry, the
    // process's log) is only read or taken under its lock. Twice, to give the threads more chances
    // to meet.
    for (int round = 0; round < 2; ++round) {
        std::ostringstream outA, outB;
        Simulator a(optionsFor(3), outA);
        Simulator b(optionsFor(8), outB);
        std::atomic<int> waiting{2};
        auto play = [&waiting](Simulator& sim) {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            EXPECT_TRUE(sim.start());
            playRoad(sim);
        };
        std::thread ta(play, std::ref(a));
        std::thread tb(play, std::ref(b));
        ta.join();
        tb.join();
        EXPECT_EQ(outA.str(), soloA) << "round " << round;
        EXPECT_EQ(outB.str(), soloB) << "round " << round;
    }
}

// Bytes the allocator has handed out and not had back.
size_t bytesInUse() {
#ifdef FARMHOP_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

void makeAndDropAGame(uint64_t seed) {
    std::ostringstream out;
    SimOptions o = optionsFor(seed);
    o.quiet = true;
    Simulator sim(o, out);
    ASSERT_TRUE(sim.start());
    sim.runFrames(3);
}

#ifdef FARMHOP_TEST_ASAN
// A game takes a hundred times longer under the sanitizers, whose own leak check at exit also
// sees every block a game leaves; fewer games, with a tighter margin, keep the test quick there.
constexpr int kWarmUp = 5;
constexpr int kGames = 50;
constexpr size_t kMargin = 2 * 1024;
#else
// The allocator's own bookkeeping keeps creeping for the first few hundred games (about 26 KB
// over a thousand games after a warm-up of 20, 11 KB after 300), close enough to the margin to
// fail on a checkout whose paths lay memory out differently; a real leak grows without settling.
constexpr int kWarmUp = 300;
constexpr int kGames = 1000;
constexpr size_t kMargin = 32 * 1024;
#endif

TEST(GameContext, AGameMadeAndDroppedAThousandTimesLeavesNoMemoryBehind) {
    // Warm-up: the kind registry fills and the standard library's own caches settle.
    for (int i = 0; i < kWarmUp; ++i) makeAndDropAGame(static_cast<uint64_t>(i));
    const size_t before = bytesInUse();
    for (int i = 0; i < kGames; ++i) makeAndDropAGame(static_cast<uint64_t>(i));
    const size_t after = bytesInUse();
    // A game holds some megabytes; keeping even 64 bytes of each would go over the margin.
    EXPECT_LT(after, before + kMargin)
        << "before " << before << " bytes, after " << after << ", " << kGames << " games";
}

}  // namespace
