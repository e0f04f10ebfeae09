// Scene files read through a SceneFileCache: a second game reads no file and plays exactly as
// the first; a changed file is read again; a file that fails is not kept and fails word for word
// as it does without the cache; values kept beside a file are those its reading gives.
#include "platform/scene/SceneFileCache.h"

#include "frontend/Simulator.h"
#include "game/Kinds.h"
#include "platform/core/Scene.h"
#include "platform/render/Looks.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using platform::SceneFileCache;

namespace {

frontend::SimOptions options(SceneFileCache* files) {
    frontend::SimOptions o;
    o.seed = 11;
    o.host = frontend::HostMode::Desktop;
    o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0, 0};
    o.sceneFiles = files;
    return o;
}

// What a game prints for a short script: the life check, the start, a few hops and a dump.
std::string play(SceneFileCache* files) {
    std::ostringstream out;
    frontend::Simulator sim(options(files), out);
    std::string error;
    EXPECT_TRUE(sim.start(&error)) << error;
    sim.runScriptText(
        "wait 1\npress CheckLifeButton\nwait 1\npress TitleButton\nwait 0.5\n"
        "swipe up\nwait 0.5\nswipe up\nswipe left\nwait 1\ndump\n");
    return out.str();
}

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("farmhop-scene-cache-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(dir); }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

}  // namespace

TEST(SceneFileCache, ALaterGameReadsNoFileAndPlaysAsTheFirst) {
    const std::string uncached = play(nullptr);
    ASSERT_NE(uncached.find("\"host_call\""), std::string::npos);  // the game ran and spoke to its host
    ASSERT_NE(uncached.find("\"dump\""), std::string::npos);
    SceneFileCache files;
    const std::string first = play(&files);
    const uint64_t filesRead = files.misses();
    EXPECT_EQ(files.size(), filesRead);
    EXPECT_GT(filesRead, 1u);  // the scene and what it includes
    const std::string second = play(&files);
    EXPECT_EQ(files.misses(), filesRead);  // nothing read again
    EXPECT_EQ(files.hits(), filesRead);
    EXPECT_EQ(first, uncached);
    EXPECT_EQ(second, uncached);
}

TEST(SceneFileCache, ReadsAChangedFileAgainAndKeepsNoFailure) {
    Folder folder;
    const std::string main =
        folder.write("main.json", R"({"include": ["part.json"], "objects": [{"template": "Piece"}]})");
    folder.write("part.json", R"({"templates": [{"name": "Piece", "tag": "A"}]})");
    SceneFileCache files;
    auto tagOfPiece = [&](platform::Scene& scene) {
        auto result = platform::loadSceneFile(scene, main, files);
        EXPECT_TRUE(result.ok()) << result.message();
        return result.roots.empty() ? std::string() : std::string(result.roots[0]->tag());
    };
    {
        platform::Scene scene;
        EXPECT_EQ(tagOfPiece(scene), "A");
    }
    // A different size tells the change even within the file system's time resolution.
    folder.write("part.json", R"({"templates": [{"name": "Piece", "tag": "Bee"}]})");
    {
        platform::Scene scene;
        EXPECT_EQ(tagOfPiece(scene), "Bee");
    }
    folder.write("part.json", R"({"templates": [{"name": "Piece", "tag": "B"},]})");
    std::string withoutCache;
    {
        platform::Scene scene;
        withoutCache = platform::loadSceneFile(scene, main).message();
    }
    for (int i = 0; i < 2; ++i) {
        platform::Scene scene;
        auto result = platform::loadSceneFile(scene, main, files);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.message(), withoutCache);
    }
    EXPECT_NE(withoutCache.find("part.json:/: malformed JSON: "), std::string::npos) << withoutCache;
    folder.write("part.json", R"({"templates": [{"name": "Piece", "tag": "C"}]})");
    {
        platform::Scene scene;
        EXPECT_EQ(tagOfPiece(scene), "C");
    }
}

// The boxes of every look in the game scene: what a load through the cache takes from the values
// it kept is what reading the files gives.
TEST(SceneFileCache, KeptBoxesAreTheBoxesTheFilesGive) {
    auto boxesOf = [](platform::Scene& scene) {
        std::vector<std::vector<platform::LookBox>> all;
        scene.forEachObject([&](platform::Object& o) {
            if (auto* looks = o.getComponent<platform::Looks>()) all.push_back(looks->boxes);
        });
        return all;
    };
    game::registerGameKinds();
    SceneFileCache files;
    std::vector<std::vector<platform::LookBox>> read, first, kept;
    std::string path;
    {
        platform::Scene scene;
        path = (platform::Resources::of(scene).assetDir() / "scenes" / "game.json").string();
        auto result = platform::loadSceneFile(scene, path);
        ASSERT_TRUE(result.ok()) << result.message();
        read = boxesOf(scene);
    }
    for (auto* into : {&first, &kept}) {
        platform::Scene scene;
        auto result = platform::loadSceneFile(scene, path, files);
        ASSERT_TRUE(result.ok()) << result.message();
        *into = boxesOf(scene);
    }
    const auto chunks = fs::weakly_canonical(fs::path(path).parent_path() / "chunks.json").string();
    ASSERT_NE(files.values(chunks), nullptr);
    EXPECT_GT(files.values(chunks)->size(), 10u);  // the chunks' boxes were kept
    EXPECT_GT(read.size(), 10u);
    EXPECT_EQ(first, read);
    EXPECT_EQ(kept, read);
}
