/*
 * Checks the resource registry of a game against a throwaway folder on disk: JSON data assets,
 * object templates and audio clip lists, looked up by name. The fixture points the registry at a
 * fresh asset folder before a test and puts the earlier setting back afterwards, so a test just
 * writes files and asks for them. Bad input is followed along both ways of reporting it, the
 * caller's error string and the log.
 */
#include "platform/resources/Resources.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A fresh asset folder for each test, in a game of its own.
struct ResourcesTest : ::testing::Test {
    platform::Context game;
    void SetUp() override {
        // Read before setAssetDir replaces it, since TearDown has to put this value back.
        previousDir = Resources::of(game).assetDir();
        // The process id and the test's name keep runs side by side, and tests within one run, out
        // of each other's folders.
        root = fs::temp_directory_path() / ("farmhop-resources-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left a folder of the same name, whose files
        // would count as this test's assets.
        fs::remove_all(root);
        fs::create_directories(root / "assets" / "audio");
        dir = root / "assets";
        Resources::of(game).clear();
        Resources::of(game).setAssetDir(dir);
    }
    void TearDown() override {
        Resources::of(game).clear();
        Resources::of(game).setAssetDir(previousDir);
        fs::remove_all(root);
    }
    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the next lookup reads it.
        std::ofstream(path) << text;
    }

    // Members are initialised in the order they are declared, so `game` has to stay above this
    // reference.
    Resources& res = Resources::of(game);
    fs::path previousDir, root, dir;
};

TEST_F(ResourcesTest, LoadsDataAssetsByNameIncludingSubfolders) {
    write(dir / "GameAssets.json", R"({"CarCore": "Core"})");
    write(dir / "levels" / "one.json", "[1, 2]");
    auto a = res.loadData("GameAssets");
    // A name is the path below the asset folder without its extension: "levels/one" reads
    // levels/one.json.
    auto b = res.loadData("levels/one");
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)["CarCore"], "Core");
    EXPECT_EQ(b->size(), 2u);
}

TEST_F(ResourcesTest, AMissingAssetIsNulloptWithoutAnyError) {
    LogCapture log;
    // Starts non-empty so the check below proves that a missing asset clears the string rather
    // than leaving it alone.
    std::string error = "stale";
    EXPECT_FALSE(res.loadData("Nothing", &error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(res.loadData("Nothing"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResourcesTest, AMalformedFileNamesTheFileAndThePlace) {
    write(dir / "Broken.json", "{\n  \"a\": 1,\n  \"b\": }\n");
    std::string error;
    EXPECT_FALSE(res.loadData("Broken", &error));
    EXPECT_NE(error.find((dir / "Broken.json").string()), std::string::npos) << error;
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;

    LogCapture log;  // without an error string the same text goes to the log
    EXPECT_FALSE(res.loadData("Broken"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], error);
}

TEST_F(ResourcesTest, NamesThatCouldLeaveTheAssetFolderAreRefused) {
    // A real file one level above the asset folder: "../secret" would find it if names were simply
    // joined to the folder.
    write(root / "secret.json", R"({"key": "hidden"})");
    write(dir / "ok.json", "{}");
    // The form of the name decides, not where it leads: "./ok" would reach the existing ok.json
    // and is still refused.
    for (const char* name : {"../secret", "/etc/passwd", "a/../../secret", "./ok", "a//b", "", "ok/", "a\\b",
                             "name with space", "..", "%2e%2e/secret"}) {
        std::string error;
        EXPECT_FALSE(res.loadData(name, &error)) << name;
        EXPECT_NE(error.find("not a plain relative asset name"), std::string::npos) << name << ": " << error;
        EXPECT_TRUE(res.dataPath(name).empty()) << name;
    }
    EXPECT_TRUE(res.loadData("ok"));
}

TEST_F(ResourcesTest, TemplatesAreFoundByNameUntilDestroyed) {
    Scene scene;
    Object& a = scene.createTemplate("A");
    Object& b = scene.createTemplate("B");
    res.addTemplate("Runner", a);
    EXPECT_EQ(res.findTemplate("Runner"), &a);
    res.addTemplate("Runner", b);  // a later add replaces
    EXPECT_EQ(res.findTemplate("Runner"), &b);
    EXPECT_EQ(res.findTemplate("Other"), nullptr);
    // Destroying the object is enough; the test never takes the name out of the registry itself.
    scene.destroy(b);
    EXPECT_EQ(res.findTemplate("Runner"), nullptr);
}

TEST_F(ResourcesTest, ClipListIsReadOnFirstLookupAndAddedClipsWin) {
    write(dir / "audio" / "clips.json",
          R"([{"name": "hop", "length": 0.25}, {"name": "coin", "length": 0.5}])");
    // Added before the list is read, so the later reading must leave it alone: "coin" stays at 2,
    // not the 0.5 in the file.
    res.addClip({"coin", 2.f});
    const AudioClip* hop = res.findClip("hop");
    ASSERT_NE(hop, nullptr);
    EXPECT_FLOAT_EQ(hop->length, 0.25f);
    EXPECT_FLOAT_EQ(res.findClip("coin")->length, 2.f);
    EXPECT_EQ(res.findClip("splash"), nullptr);

    // Pointing at another folder forgets nothing added but reads that folder's list.
    fs::path other = root / "other";
    write(other / "audio" / "clips.json", R"([{"name": "splash", "length": 1.5}])");
    res.setAssetDir(other);
    ASSERT_NE(res.findClip("splash"), nullptr);
    EXPECT_FLOAT_EQ(res.findClip("coin")->length, 2.f);
}

TEST_F(ResourcesTest, ABadClipListAddsNoneOfItsClipsAndSaysWhere) {
    struct Case {
        const char* text;
        // The place is a path into the JSON: "/1/length" is the length of the second entry.
        const char* where;
    };
    const Case cases[] = {
        {R"({"name": "a"})", "expected an array of clips"},
        {R"([{"name": "a", "length": 1}, {"name": "b", "length": "long"}])", "/1/length"},
        {R"([{"name": "a", "length": 1}, {"name": "b", "length": -1}])", "/1/length"},
        {R"([{"name": "a", "length": 1}, {"length": 1}])", "/1/name"},
        {R"([{"name": "a", "length": 1}, 7])", "/1/name"},
        {R"([{"name": "", "length": 1}])", "/0/name"},
    };
    for (const auto& c : cases) {
        // Starts each case without clips, so one case cannot affect the lookup in the next.
        res.clear();
        write(dir / "list.json", c.text);
        std::string error;
        EXPECT_FALSE(res.loadClips("list", &error)) << c.text;
        EXPECT_NE(error.find((dir / "list.json").string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " -> " << error;
        // In four of the cases "a" is a valid first entry and the second is bad, so finding it
        // would mean the list was taken in part.
        EXPECT_EQ(res.findClip("a"), nullptr) << c.text;
    }
}

TEST_F(ResourcesTest, AnUnreadableClipListIsLoggedOnceAndLookupsGoOn) {
    write(dir / "audio" / "clips.json", "[{");
    LogCapture log;
    EXPECT_EQ(res.findClip("hop"), nullptr);
    EXPECT_EQ(res.findClip("hop"), nullptr);
    // Two lookups but one line: the failed reading is remembered and not tried again by the
    // second.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("clips.json"), std::string::npos);
}

}  // namespace
