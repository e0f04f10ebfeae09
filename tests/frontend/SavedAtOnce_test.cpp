// What the player earns reaches the settings file as soon as it happens, not only when the game
// ends: a game killed by the system (or a crash) after a new best keeps it. Read from the file
// while the game still runs, since the simulator writes everything once more at its end.
#include "support/ShippedGame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace {

nlohmann::json fileValues(const std::filesystem::path& file) {
    std::ifstream in(file);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() && j.contains("values") ? j["values"] : nlohmann::json::object();
}

TEST(SavedAtOnce, ANewBestIsOnDiskWhileTheGameStillRuns) {
    const auto file =
        std::filesystem::temp_directory_path() / ("farmhop-best-" + std::to_string(getpid()) + ".json");
    std::filesystem::remove(file);
    {
        frontend::SimOptions o = testing_support::shippedOptions(7);
        o.settingsPath = file.string();
        testing_support::ShippedGame game(o);
        ASSERT_TRUE(game.started) << game.error;
        frontend::Simulator& sim = game.sim;
        std::string script = "wait 1.2\npress CheckLifeButton\nwait 0.5\npress TitleButton\nwait 0.5\n";
        for (int i = 0; i < 40; ++i) script += "swipe up\nwait 0.25\n";
        script += "wait 2\n";
        ASSERT_EQ(sim.runScriptText(script), 0) << game.out.str();
        const nlohmann::json state = sim.dumpState();
        ASSERT_EQ(state["canvas_state"], "LoseCanvasStatus") << "the run did not end";
        const int rows = state["how_far"].get<int>();
        ASSERT_GT(rows, 0);
        EXPECT_EQ(fileValues(file).value("FARMHOP_BEST_ROWS", -1), rows);
    }
    std::filesystem::remove(file);
}

}  // namespace
