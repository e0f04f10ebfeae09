// Every kept fuzz input, replayed through its target: the seed corpora made from the real assets
// and scripts, and the inputs that once found a fault (fuzz/regressions/<target>/). Under the
// sanitizer build a fault comes back as a report; in any build as a crash.
#include "frontend/Simulator.h"
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> keptInputs(std::string_view target) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        fs::path dir = fs::path(FARMHOP_FUZZ_DIR) / kind / std::string(target);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, EveryKeptInputRunsCleanly) {
    const fuzz::Target* target = fuzz::findTarget(GetParam());
    ASSERT_NE(target, nullptr);
    auto files = keptInputs(target->name);
    EXPECT_FALSE(files.empty()) << "no seed corpus for " << target->name;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(target->run(bytes.data(), bytes.size()), 0);
    }
}

// The seeds of the whole-game targets that play must still reach play: they are bytes and
// scripts laid out for the targets' readers, and a change there would leave them short of it.
TEST(FuzzSeeds, ThePlaySeedsStartRunsThatEndAndStartAgain) {
    for (const auto& [target, seed] :
         {std::pair{"host_messages", "play-hops"}, std::pair{"sim_script", "play.sim"}}) {
        SCOPED_TRACE(seed);
        std::ifstream in(fs::path(FARMHOP_FUZZ_DIR) / "corpus" / target / seed, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        std::ostringstream out;
        auto sim = fuzz::playGameInput(target, bytes.data(), bytes.size(), out);
        ASSERT_NE(sim, nullptr);
        const nlohmann::json state = sim->dumpState();
        EXPECT_EQ(state["is_restart"], true) << state.dump();       // a run ended and the retry was taken
        EXPECT_GT(state["how_far"].get<int>(), 0) << state.dump();  // and the next run hopped
    }
}

std::vector<std::string> targetNames() {
    std::vector<std::string> names;
    for (const auto& t : fuzz::targets()) names.emplace_back(t.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(targetNames()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
