/*
 * Checks how the asset catalogue is read from JSON, cached, and turned into lookup maps by kind.
 * The fixture points the scene's resources at a temporary folder and registers a few clips; each
 * test then writes a catalogue, asks for it through GameAssets::i, and compares both the result
 * and the captured log lines. Problems fall into three groups with different outcomes: a malformed
 * file loads nothing, an unknown asset name leaves a gap, and a duplicate kind cuts its map short.
 * The last test runs against the shipped folder instead.
 */
#include "game/audio/SoundManager.h"
#include "game/core/GameAssets.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

using namespace platform;
using game::GameAssets;
using game::SoundManager;
namespace fs = std::filesystem;
using Char = GameAssets::CharacterEnum;
using Sound = SoundManager::SoundEnum;

namespace {

// Compared as a whole line further down, so it must match the logged text exactly.
constexpr const char* kMissing = "Can't find GameAssets in Resources, Please check Resources folder";

// Each test gets its own asset folder and an empty catalogue cache; both are put back afterwards.
struct GameAssetsTest : ::testing::Test {
    // The old folder is saved before it is replaced, and the resources are cleared before the
    // clips go in, or the clear would wipe them.
    void SetUp() override {
        previousDir = Resources::of(scene).assetDir();
        // Process id plus test name keeps tests that run in parallel processes out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("farmhop-assets-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run that never reached its teardown may have left under the same
        // name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        Resources::of(scene).clear();
        Resources::of(scene).setAssetDir(dir);
        GameAssets::reset(scene);
        Resources::of(scene).addClip({"hop", 0.25f});
        Resources::of(scene).addClip({"hit", 1.f});
        Resources::of(scene).addClip({"song", 60.f});
        Resources::of(scene).addClip({"tweet", 1.5f});
    }
    void TearDown() override {
        GameAssets::reset(scene);
        Resources::of(scene).clear();
        Resources::of(scene).setAssetDir(previousDir);
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next call reads it.
    void writeCatalogue(const std::string& text) { std::ofstream(dir / "GameAssets.json") << text; }
    // Registers the template under its own name, the string by which a catalogue refers to it, and
    // returns it so a test can compare addresses.
    Object& addTemplate(const std::string& name) {
        Object& t = scene.createTemplate(name);
        Resources::of(scene).addTemplate(name, t);
        return t;
    }

    Scene scene;
    fs::path previousDir, dir;
};

// A kind may be written as a name or as a number: the record with 3 is found under Horse, and the
// sound with 7 under Bgm.
TEST_F(GameAssetsTest, LoadsTheCatalogueOnceAndLooksUpByKind) {
    Object& core = addTemplate("Core");
    Object& small = addTemplate("ChestSmall");
    Object& big = addTemplate("ChestBig");
    Object& cow = addTemplate("CowModel");
    Object& sparkle = addTemplate("Sparkle");
    writeCatalogue(R"({
      "CarCore": "Core", "TreasureViewArray": ["ChestSmall", "ChestBig"],
      "characterArray": [{"Enum": "Cow", "character": "CowModel", "Speed": 2.5, "RespawnTime": 4},
                         {"Enum": 3, "character": null, "Speed": 5, "RespawnTime": 2.5}],
      "soundAudioClipArray": [{"Enum": "playerMove", "audioClip": "hop"}, {"Enum": 7, "audioClip": "song"}],
      "particleArray": [{"Enum": "Treasure", "particle": "Sparkle"}],
      "BirdAudioArray": ["tweet"]})");
    LogCapture log;
    GameAssets* a = GameAssets::i(scene);
    ASSERT_NE(a, nullptr);
    // The same address on the second call shows the catalogue is cached, not read again.
    EXPECT_EQ(GameAssets::i(scene), a);
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];

    EXPECT_EQ(a->CarCore.get(), &core);
    ASSERT_EQ(a->TreasureViewArray.size(), 2u);
    EXPECT_EQ(a->TreasureViewArray[0].get(), &small);
    EXPECT_EQ(a->TreasureViewArray[1].get(), &big);
    ASSERT_EQ(a->BirdAudioArray.size(), 1u);
    // The catalogue gives only the name; the length of 1.5 comes from the clip registered in the
    // fixture.
    EXPECT_EQ(a->BirdAudioArray[0], (AudioClip{"tweet", 1.5f}));

    const auto& cars = a->CarDictionary();
    ASSERT_EQ(cars.size(), 2u);
    EXPECT_EQ(cars.at(Char::Cow).character.get(), &cow);
    EXPECT_FLOAT_EQ(cars.at(Char::Cow).Speed, 2.5f);
    EXPECT_FLOAT_EQ(cars.at(Char::Cow).RespawnTime, 4.f);
    EXPECT_FLOAT_EQ(cars.at(Char::Horse).Speed, 5.f);
    // A null model is accepted: the record stays in the map with its numbers and an empty
    // reference.
    EXPECT_FALSE(cars.at(Char::Horse).character);
    EXPECT_EQ(a->characterDictionary().size(), 2u);
    EXPECT_EQ(a->particleDictionary().at(GameAssets::ParticleEnum::Treasure).get(), &sparkle);
    const auto& sounds = a->soundAudioClipDictionary();
    EXPECT_EQ(sounds.at(Sound::Bgm).name, "song");
    // A sound the catalogue does not list has no entry at all, so lookups must allow for a missing
    // key.
    EXPECT_EQ(sounds.count(Sound::HitByCar), 0u);
}

// A failed load is not cached. Two accesses give two log lines, and once the file exists the next
// access succeeds without a reset.
TEST_F(GameAssetsTest, AMissingCatalogueIsLoggedAndTriedAgainOnTheNextAccess) {
    LogCapture log;
    EXPECT_EQ(GameAssets::i(scene), nullptr);
    EXPECT_EQ(GameAssets::i(scene), nullptr);
    EXPECT_EQ(log.count(kMissing), 2u);
    EXPECT_EQ(log.lines().size(), 2u);

    writeCatalogue(R"({"characterArray": []})");
    ASSERT_NE(GameAssets::i(scene), nullptr);
    EXPECT_TRUE(GameAssets::i(scene)->CarDictionary().empty());  // and so no lane can start
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(GameAssetsTest, AMalformedCatalogueLoadsNothingAndNamesTheFileAndField) {
    // Pairs a broken catalogue with a piece of text that the first log line must contain.
    struct Case {
        const char* text;
        const char* where;
    };
    // Paths count from zero, so /characterArray/1/Speed is the second record, and one bad record
    // rejects the whole file even when the first is good. Numbers are checked too: kind 6 is
    // refused although 3 is accepted elsewhere, and a RespawnTime of 0 is refused. An unknown
    // field is an error even when the required ones are present, as with Sped beside a valid
    // Speed.
    const Case cases[] = {
        {R"({"characterArray": [{"Enum": "Cow", "Speed": 2, "RespawnTime": 4}, )", "parse error"},
        {R"([])", "expected an object"},
        {R"({"characterArray": {"Enum": "Cow"}})", "/characterArray: expected an array"},
        {R"({"characterArray": [{"Enum": "Cow", "Speed": 2, "RespawnTime": 4},
                                {"Enum": "Pig", "Speed": "fast", "RespawnTime": 4}]})",
         "/characterArray/1/Speed: expected a number"},
        {R"({"characterArray": [{"Enum": "Llama", "Speed": 2, "RespawnTime": 4}]})",
         "/characterArray/0/Enum: unknown kind \"Llama\""},
        {R"({"characterArray": [{"Enum": 6, "Speed": 2, "RespawnTime": 4}]})", "/characterArray/0/Enum"},
        {R"({"characterArray": [{"Enum": "Cow", "Speed": 2}]})",
         "/characterArray/0: missing \"RespawnTime\""},
        {R"({"characterArray": [{"Enum": "Cow", "Speed": 2, "RespawnTime": 0}]})",
         "/characterArray/0/RespawnTime"},
        {R"({"characterArray": [{"Enum": "Cow", "Sped": 2, "Speed": 2, "RespawnTime": 1}]})",
         "/characterArray/0/Sped: unknown field"},
        {R"({"soundAudioClipArray": [{"Enum": "Moo", "audioClip": "hop"}]})",
         "/soundAudioClipArray/0/Enum: unknown sound \"Moo\""},
        {R"({"soundAudioClipArray": [{"Enum": "Coin", "audioClip": 3}]})",
         "/soundAudioClipArray/0/audioClip"},
        {R"({"CarCore": 5})", "/CarCore: expected a template name"},
        {R"({"TreasureViewArray": ["A", false]})", "/TreasureViewArray/1"},
        {R"({"BirdAudioArray": "tweet"})", "/BirdAudioArray: expected an array"},
        {R"({"CarCores": "Core"})", "/CarCores: unknown field"},
    };
    for (const auto& c : cases) {
        // Without the reset, a case that loaded by mistake would stay cached and be returned for
        // the cases after it.
        GameAssets::reset(scene);
        writeCatalogue(c.text);
        LogCapture log;
        EXPECT_EQ(GameAssets::i(scene), nullptr) << c.text;
        // Exactly two lines are expected, the detailed cause and then the general message; the
        // assertion also guards the indexing below.
        ASSERT_EQ(log.lines().size(), 2u) << c.text;
        EXPECT_NE(log.lines()[0].find((dir / "GameAssets.json").string()), std::string::npos)
            << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(c.where), std::string::npos) << c.text << "\n -> " << log.lines()[0];
        EXPECT_EQ(log.lines()[1], kMissing);
    }
}

// A wrong name is milder than a wrong shape: the catalogue still loads, and each unknown name is
// logged with its path.
TEST_F(GameAssetsTest, UnknownTemplateAndClipNamesAreLoggedAndLeftEmpty) {
    addTemplate("ChestSmall");
    writeCatalogue(R"({"CarCore": "NoCore", "TreasureViewArray": ["ChestSmall", "NoChest"],
        "soundAudioClipArray": [{"Enum": "Coin", "audioClip": "no-such-clip"}], "BirdAudioArray": ["tweet", "nope"]})");
    LogCapture log;
    GameAssets* a = GameAssets::i(scene);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->CarCore);
    EXPECT_TRUE(a->TreasureViewArray[0]);
    // The chest array keeps an empty slot so later positions do not shift, while the bird array
    // drops the unknown clip and ends with one entry out of two.
    EXPECT_FALSE(a->TreasureViewArray[1]);
    EXPECT_EQ(a->BirdAudioArray.size(), 1u);
    EXPECT_EQ(SoundManager::GetAudioClip(scene, Sound::Coin), nullptr);
    EXPECT_TRUE(log.contains("/CarCore: unknown template \"NoCore\""));
    EXPECT_TRUE(log.contains("/TreasureViewArray/1: unknown template \"NoChest\""));
    EXPECT_TRUE(log.contains("/soundAudioClipArray/0/audioClip: unknown audio clip \"no-such-clip\""));
    EXPECT_TRUE(log.contains("/BirdAudioArray/1: unknown audio clip \"nope\""));
}

// The records run Cow, Pig, Cow, Goat. Building stops at the second Cow, so the map holds Cow and
// Pig, and Goat is lost although it is valid.
TEST_F(GameAssetsTest, ASecondRecordOfAKindEndsTheBuildAndThePartialMapStays) {
    writeCatalogue(R"({
      "characterArray": [{"Enum": "Cow", "Speed": 1, "RespawnTime": 4}, {"Enum": "Pig", "Speed": 2, "RespawnTime": 4},
                         {"Enum": "Cow", "Speed": 3, "RespawnTime": 4}, {"Enum": "Goat", "Speed": 4, "RespawnTime": 4}],
      "soundAudioClipArray": [{"Enum": "HitByCar", "audioClip": "hit"}, {"Enum": "HitByCar", "audioClip": "hop"},
                              {"Enum": "Bgm", "audioClip": "song"}]})");
    GameAssets* a = GameAssets::i(scene);
    ASSERT_NE(a, nullptr);
    // Capture can start after the load because the duplicate is reported when the map is first
    // asked for, not when the file is read.
    LogCapture log;
    const auto* cars = &a->CarDictionary();
    ASSERT_EQ(cars->size(), 2u);
    EXPECT_FLOAT_EQ(cars->at(Char::Cow).Speed, 1.f);  // the first Cow, not the second
    EXPECT_EQ(cars->count(Char::Goat), 0u);           // after the duplicate: never added
    EXPECT_EQ(
        log.count(
            "error: GameAssets.characterArray: a second record of Cow; the records after it are not added"),
        1u);

    // Later accesses return the stored partial map: no second build, no second error.
    EXPECT_EQ(&a->CarDictionary(), cars);
    EXPECT_EQ(a->CarDictionary().size(), 2u);
    // Checked before the other dictionaries are touched, since building those may log lines of
    // their own.
    EXPECT_EQ(log.lines().size(), 1u);

    EXPECT_EQ(a->characterDictionary().size(), 2u);
    // The second HitByCar stops the build, leaving one entry.
    EXPECT_EQ(a->soundAudioClipDictionary().size(), 1u);
    EXPECT_EQ(a->soundAudioClipDictionary().at(Sound::HitByCar).name, "hit");
    // Bgm comes after the duplicate, so it has no clip even though "song" is registered.
    EXPECT_EQ(SoundManager::GetAudioClip(scene, Sound::Bgm), nullptr);
}

TEST_F(GameAssetsTest, TheShippedCatalogueHasEveryAnimalAndAClipForEverySound) {
    // Drops the fixture's clips so that sounds cannot resolve to them. The catalogue cache needs
    // no reset, as nothing has been loaded since the setup.
    Resources::of(scene).clear();
    Resources::of(scene).setAssetDir(FARMHOP_ASSET_DIR);
    LogCapture log;
    GameAssets* a = GameAssets::i(scene);
    ASSERT_NE(a, nullptr) << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_EQ(a->CarDictionary().size(), 6u);
    for (const auto& [kind, car] : a->CarDictionary()) {
        EXPECT_GT(car.Speed, 0.f) << GameAssets::characterName(kind);
        EXPECT_GT(car.RespawnTime, 0.f) << GameAssets::characterName(kind);
    }
    // Walks the sound numbers from 0 up to the count, so a sound without a clip in the shipped
    // catalogue fails here by name.
    for (int32_t s = 0; s < SoundManager::kSoundCount; ++s) {
        const AudioClip* clip = SoundManager::GetAudioClip(scene, static_cast<Sound>(s));
        ASSERT_NE(clip, nullptr) << SoundManager::soundName(static_cast<Sound>(s));
        EXPECT_GT(clip->length, 0.f);
    }
    EXPECT_FALSE(a->BirdAudioArray.empty());
}

}  // namespace
