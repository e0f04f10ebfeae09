// The embedded game (what the phone library and other host-driven front ends run): a game made
// after another one in the same process plays exactly as the first did, touches press the game's
// buttons, and a game read from an app package plays as one read from the folder.
#include "frontend/EmbeddedGame.h"

#include "frontend/DesktopHost.h"
#include "platform/host/HostBridge.h"
#include "support/Zip.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Round {
    nlohmann::ordered_json dump;
    std::vector<std::string> log;
    int livesAfterTap = -1;
};

// A game with the desktop host, played for four seconds of fixed frames: a tap on the check-life
// button (540, 400 from the bottom-left of a 1080x1920 surface), the title, then hops forward.
Round playOnce(std::shared_ptr<const platform::AssetReader> assets = nullptr) {
    Round r;
    frontend::EmbeddedGame::Config config;
    config.assetDir = FARMHOP_ASSET_DIR;
    config.assets = std::move(assets);
    config.seed = 7;
    config.fixedFrameSeconds = 1.0 / 60.0;
    config.log = [&r](std::string_view line) { r.log.emplace_back(line); };
    frontend::EmbeddedGame game(config);
    frontend::DesktopHost::Config host;
    host.country = "US";
    auto desktop = frontend::DesktopHost::install(game.scene().service<platform::HostBridge>(), host);
    EXPECT_TRUE(game.start());
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) game.frame();
    };
    auto tap = [&](platform::Vec2 at) {
        game.pointerDown(0, at);
        frames(2);
        game.pointerUp(0, at);
        frames(2);
    };
    frames(30);
    tap({540, 400});
    frames(10);
    r.livesAfterTap = desktop->lives();
    tap({540, 1300});
    frames(20);
    for (int i = 0; i < 4; ++i) {
        game.pointerDown(0, {540, 700});
        frames(1);
        game.pointerUp(0, {540, 900});
        frames(30);
    }
    frames(120);
    r.dump = game.simulator().dumpState();
    // The countdown and the stored refill times read the wall clock, which may turn a second
    // between the two games.
    r.dump.erase("lives");
    for (const char* key : {"HOST_REFILL_AT", "RECOVERYEAR", "RECOVERMONTH", "RECOVERDAY", "RECOVERHOUR",
                            "RECOVERMINUTE", "RECOVERSECOND"})
        r.dump["settings"].erase(key);
    return r;
}

TEST(EmbeddedGameTest, ASecondGameInOneProcessPlaysAsTheFirstDid) {
    const Round first = playOnce();
    const Round second = playOnce();
    EXPECT_EQ(first.livesAfterTap, 4);  // the tap pressed the check-life button: a life was spent
    EXPECT_GT(first.dump["how_far"].get<int>(), 0) << first.dump.dump();  // the swipes hopped
    EXPECT_EQ(first.dump.dump(), second.dump.dump());
    EXPECT_EQ(first.log, second.log);
    for (const auto& line : second.log) EXPECT_EQ(line.find("catalogue has no"), std::string::npos) << line;
}

TEST(EmbeddedGameTest, AGameReadFromAnAppPackagePlaysAsOneReadFromTheFolder) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("farmhop-package-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    testing_support::writePackage(dir / "game.apk", FARMHOP_ASSET_DIR);
    std::string error;
    auto package = platform::openAssets(dir / "game.apk", &error);
    ASSERT_TRUE(package) << error;
    ASSERT_TRUE(package->folder().empty());  // nothing of the folder is read

    const Round fromFolder = playOnce();
    const Round fromPackage = playOnce(package);
    EXPECT_GT(fromPackage.dump["how_far"].get<int>(), 0) << fromPackage.dump.dump();
    EXPECT_EQ(fromFolder.dump.dump(), fromPackage.dump.dump());
    EXPECT_EQ(fromFolder.log, fromPackage.log);
    std::filesystem::remove_all(dir);
}

}  // namespace
