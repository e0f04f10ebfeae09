#include "game/audio/BirdSoundPlayer.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundOutput.h"
#include "game/core/GameAssets.h"
#include "platform/audio/AudioSystem.h"
#include "platform/math/Random.h"
#include "platform/resources/Resources.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

using namespace platform;
using game::BirdSoundPlayer;
using game::GameAssets;
using game::SoundManager;
using testing_support::runFor;
using testing_support::runFrames;
using Kind = AudioRequest::Kind;
using Sound = SoundManager::SoundEnum;

namespace {

// A scene with a catalogue that has a clip for every sound but TreasureOpen, and two bird clips.
struct SoundManagerTest : ::testing::Test {
    void SetUp() override {
        auto& res = Resources::of(scene);
        for (const auto& [name, length] : std::map<std::string, float>{{"sm-hop", 0.25f},
                                                                       {"sm-hit", 1.f},
                                                                       {"sm-horn", 0.5f},
                                                                       {"sm-pass", 0.75f},
                                                                       {"sm-splash", 1.25f},
                                                                       {"sm-coin", 0.5f},
                                                                       {"sm-song", 30.f},
                                                                       {"sm-bird-a", 1.f},
                                                                       {"sm-bird-b", 2.f}})
            res.addClip({name, length});
        std::string error;
        auto assets = GameAssets::fromJson(scene, nlohmann::json::parse(R"({
          "soundAudioClipArray": [
            {"Enum": "playerMove", "audioClip": "sm-hop"}, {"Enum": "HitByCar", "audioClip": "sm-hit"},
            {"Enum": "CarHorn", "audioClip": "sm-horn"}, {"Enum": "CarPass", "audioClip": "sm-pass"},
            {"Enum": "ToWater", "audioClip": "sm-splash"}, {"Enum": "Coin", "audioClip": "sm-coin"},
            {"Enum": "Bgm", "audioClip": "sm-song"}],
          "BirdAudioArray": ["sm-bird-a", "sm-bird-b"]})"),
                                           "test catalogue", &error);
        ASSERT_TRUE(assets) << error;
        GameAssets::adopt(scene, std::move(assets));
    }
    void TearDown() override { GameAssets::reset(scene); }

    size_t holders(std::string_view name) const {
        size_t n = 0;
        scene.forEachObject([&](Object& o) { n += o.name() == name; });
        return n;
    }
    // Whether the music source is sounding now.
    bool musicPlaying() const {
        return SoundManager::bgmAudioSource.in(scene) && SoundManager::bgmAudioSource.in(scene)->isPlaying();
    }

    Scene scene;
    // Bound from the scene's audio service, so it must stay declared after the scene: members are
    // initialised in declaration order.
    SilentAudioBackend& silent = *scene.service<AudioSystem>().silentBackend();
};

TEST_F(SoundManagerTest, OneShotsOverlapOnOneSharedNonPositionalSource) {
    SoundManager::PlaySound(scene, Sound::CarHorn);
    SoundManager::PlaySound(scene, Sound::CarHorn);
    auto shots = silent.of(Kind::PlayOneShot);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].clip.name, "sm-horn");
    EXPECT_EQ(shots[0].source, shots[1].source);
    EXPECT_FLOAT_EQ(shots[0].settings.spatialBlend, 0.f);
    EXPECT_FLOAT_EQ(shots[0].settings.volume, 1.f);
    EXPECT_EQ(silent.count(Kind::Stop), 0u);
    EXPECT_EQ(holders("One Shot Sound"), 1u);

    // A destroyed holder is made again on the next request.
    scene.destroy(*SoundManager::oneShotObject.in(scene));
    SoundManager::PlaySound(scene, Sound::Coin);
    EXPECT_EQ(holders("One Shot Sound"), 1u);
    auto after = silent.of(Kind::PlayOneShot);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(after[2].source, after[0].source);
}

TEST_F(SoundManagerTest, OnlyTheHitStopsTheMusic) {
    SoundManager::PlaySound(scene, Sound::HitByCar);  // before any music: only the hit
    EXPECT_EQ(silent.count(Kind::PlayOneShot, "sm-hit"), 1u);
    EXPECT_EQ(holders("Bgm"), 0u);
    EXPECT_EQ(silent.count(Kind::Stop), 0u);

    SoundManager::PlayBgm(scene);
    for (Sound s : {Sound::playerMove, Sound::TreasureOpen, Sound::CarHorn, Sound::CarPass, Sound::Coin})
        SoundManager::PlaySound(scene, s);
    SoundManager::PlaySound(scene, Sound::ToWater, Vec3(0.f), 1.5f);
    SoundManager::PlayBirdSound(scene, Vec3(0.f), 0.5f);
    EXPECT_TRUE(musicPlaying());
    EXPECT_EQ(silent.count(Kind::Stop), 0u);

    SoundManager::PlaySound(scene, Sound::HitByCar);
    EXPECT_FALSE(musicPlaying());
    auto stops = silent.of(Kind::Stop);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].source, SoundManager::bgmAudioSource.in(scene)->backendSource());
}

TEST_F(SoundManagerTest, MusicRestartsFromTheBeginningAndPlaysOnlyOnce) {
    SoundManager::PlayBgm(scene);
    runFor(scene, 10.f, 0.5f);
    SoundManager::PlayBgm(scene);
    auto plays = silent.of(Kind::Play);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].clip.name, "sm-song");
    EXPECT_FALSE(plays[1].settings.loop);
    EXPECT_EQ(silent.count(Kind::Stop), 1u);  // the running track stops before the restart
    EXPECT_EQ(holders("Bgm"), 1u);

    runFor(scene, 29.f, 0.5f);
    EXPECT_TRUE(musicPlaying());  // 30 s from the restart, not from the first start
    runFor(scene, 2.f, 0.5f);
    EXPECT_FALSE(musicPlaying());
    EXPECT_EQ(silent.count(Kind::Play), 2u);
}

TEST_F(SoundManagerTest, APositionalHolderLivesExactlyAsLongAsItsClip) {
    SoundManager::PlaySound(scene, Sound::ToWater, Vec3(4.f, 0.f, -2.f), 1.5f);
    ASSERT_EQ(holders("Sound"), 1u);
    auto plays = silent.of(Kind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip.name, "sm-splash");
    EXPECT_EQ(plays[0].settings.position, Vec3(4.f, 0.f, -2.f));
    EXPECT_FLOAT_EQ(plays[0].settings.volume, 1.f);  // 1.5 plays at full volume
    EXPECT_FLOAT_EQ(plays[0].settings.maxDistance, 20.f);
    EXPECT_FLOAT_EQ(plays[0].settings.spatialBlend, 1.f);
    EXPECT_EQ(plays[0].settings.rolloff, RolloffMode::Logarithmic);
    EXPECT_FLOAT_EQ(plays[0].settings.dopplerLevel, 0.f);

    SoundManager::PlaySound(scene, Sound::ToWater, Vec3(0.f), 1.f);  // any number at once
    EXPECT_EQ(holders("Sound"), 2u);
    runFor(scene, 1.2f, 0.1f);
    EXPECT_EQ(holders("Sound"), 2u);
    runFrames(scene, 1, 0.1f);
    EXPECT_EQ(holders("Sound"), 0u);
    EXPECT_EQ(silent.count(Kind::DestroySource), 2u);
}

TEST_F(SoundManagerTest, ASoundWithoutAClipPlaysNothingAndCreatesNoHolder) {
    SoundManager::PlaySound(scene, Sound::TreasureOpen);
    SoundManager::PlaySound(scene, Sound::TreasureOpen, Vec3(1.f), 1.f);
    SoundManager::PlaySound(scene, nullptr, Vec3(1.f), 1.f);
    AudioClip none;
    SoundManager::PlaySound(scene, &none, Vec3(1.f), 1.f);
    EXPECT_EQ(scene.objectCount(), 0u);
    EXPECT_TRUE(silent.requests().empty());

    // Without a catalogue, every kind of play is silent too, music included.
    GameAssets::reset(scene);
    Resources::of(scene).setAssetDir(Resources::of(scene).assetDir() / "no-such-folder");
    LogCapture log;
    SoundManager::PlaySound(scene, Sound::Coin);
    SoundManager::PlayBgm(scene);
    SoundManager::PlayBirdSound(scene, Vec3(0.f), 0.5f);
    Resources::of(scene).setAssetDir(Resources::of(scene).assetDir().parent_path());
    EXPECT_EQ(scene.objectCount(), 0u);
    EXPECT_TRUE(silent.requests().empty());
}

TEST_F(SoundManagerTest, TheHopSoundCanBeBoundFromSceneData) {
    Object& o = scene.createObject("Feet");
    auto& out = o.addComponent<game::SoundOutput>();
    // The operation is found by its name as text, so renaming it breaks this lookup even where the
    // C++ still compiles.
    const OperationInfo* op = kindOf<game::SoundOutput>().findOperation("PlayPlayerMove");
    ASSERT_NE(op, nullptr);
    op->invoke(out, Value());
    EXPECT_EQ(silent.count(Kind::PlayOneShot, "sm-hop"), 1u);
}

TEST_F(SoundManagerTest, AboutOneBirdCarrierInFiveCallsAtItsOwnFixedPeriod) {
    scene.random().reseed(15);
    // The same stream replayed: in start order each carrier draws from 0 to 99, and one that drew
    // 20 or less goes on to draw its first delay and then its period.
    struct Plan {
        double delay, period;
    };
    constexpr int kCarriers = 100;
    std::map<int, Plan> planned;
    std::vector<int32_t> draws;
    Random replay = scene.random();
    for (int k = 0; k < kCarriers; ++k) {
        draws.push_back(replay.range(0, 99));
        if (draws.back() > 20) continue;
        const float delay = replay.range(5.5f, 15.5f);
        planned[k] = {delay, replay.range(5.5f, 15.5f)};
    }
    // This seed puts carriers on both sides of the bound, and about one in five calls.
    ASSERT_NE(std::find(draws.begin(), draws.end(), 20), draws.end());
    ASSERT_NE(std::find(draws.begin(), draws.end(), 21), draws.end());
    ASSERT_GE(planned.size(), 12u);
    ASSERT_LE(planned.size(), 30u);

    for (int k = 0; k < kCarriers; ++k) {
        Object& tree = scene.createObject("Tree");
        tree.transform().setPosition({static_cast<float>(k), 0.f, 0.f});
        tree.addComponent<BirdSoundPlayer>();
    }
    // Frame by frame, note the game time of every call; the carrier is known by its position.
    constexpr float dt = 0.05f;
    std::map<int, std::vector<double>> calls;
    size_t seen = 0;
    for (int f = 0; f < static_cast<int>(50.f / dt); ++f) {
        scene.frame(dt);
        const auto& reqs = silent.requests();
        for (; seen < reqs.size(); ++seen)
            if (reqs[seen].kind == Kind::Play)
                calls[static_cast<int>(reqs[seen].settings.position.x)].push_back(scene.time());
    }

    // Exactly the planned carriers call: first after their delay (counted from the frame they
    // started in), then at their own fixed period, each call in the first frame it is due.
    std::vector<int> callers, expected;
    for (const auto& [carrier, times] : calls) callers.push_back(carrier);
    for (const auto& [carrier, plan] : planned) expected.push_back(carrier);
    EXPECT_EQ(callers, expected);
    for (const auto& [carrier, times] : calls) {
        auto plan = planned.find(carrier);
        if (plan == planned.end()) continue;
        ASSERT_GE(times.size(), 3u) << carrier;  // 50 s hold three calls 15.5 s apart at most
        for (size_t n = 0; n < times.size(); ++n) {
            const double due = dt + plan->second.delay + static_cast<double>(n) * plan->second.period;
            EXPECT_GE(times[n], due - 1e-4) << carrier << " call " << n;
            EXPECT_LT(times[n], due + dt + 1e-4) << carrier << " call " << n;
        }
    }
    for (const auto& r : silent.of(Kind::Play)) {
        EXPECT_TRUE(r.clip.name == "sm-bird-a" || r.clip.name == "sm-bird-b") << r.clip.name;
        EXPECT_FLOAT_EQ(r.settings.volume, 0.5f);
    }

    // Destroying a caller ends its calls.
    Object* caller = nullptr;
    scene.forEachObject([&](Object& o) {
        if (!caller && o.name() == "Tree" && calls.count(static_cast<int>(o.transform().position().x)))
            caller = &o;
    });
    ASSERT_NE(caller, nullptr);
    const int id = static_cast<int>(caller->transform().position().x);
    scene.destroy(*caller);
    silent.clear();
    runFor(scene, 20.f, dt);
    for (const auto& r : silent.of(Kind::Play)) EXPECT_NE(static_cast<int>(r.settings.position.x), id);
    EXPECT_FALSE(silent.of(Kind::Play).empty());
}

}  // namespace

TEST_F(SoundManagerTest, TheMusicAndTheOtherSoundsPlayAtTheirOwnLevels) {
    SoundManager::PlayBgm(scene);
    SoundManager::SetLevels(scene, 0.3f, 0.6f);
    SoundManager::PlaySound(scene, Sound::CarHorn);
    SoundManager::PlaySound(scene, Sound::ToWater, Vec3(0.f), 1.5f);  // above full: full, then the level
    SoundManager::PlaySound(scene, Sound::ToWater, Vec3(0.f), 0.5f);
    // The music playing now follows at once (the backend hears it at the next frame's update).
    EXPECT_FLOAT_EQ(SoundManager::bgmAudioSource.in(scene)->volume, 0.3f);
    auto shots = silent.of(Kind::PlayOneShot);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0].volumeScale, 0.6f);
    auto plays = silent.of(Kind::Play);
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_FLOAT_EQ(plays[0].settings.volume, 1.f);  // the music began before the change
    EXPECT_FLOAT_EQ(plays[1].settings.volume, 0.6f);
    EXPECT_FLOAT_EQ(plays[2].settings.volume, 0.3f);
    // Music started later plays at its level; levels outside 0..1 are brought into it.
    SoundManager::SetLevels(scene, 2.f, -1.f);
    SoundManager::PlayBgm(scene);
    SoundManager::PlaySound(scene, Sound::CarHorn);
    EXPECT_FLOAT_EQ(silent.of(Kind::Play).back().settings.volume, 1.f);
    EXPECT_FLOAT_EQ(silent.of(Kind::PlayOneShot).back().volumeScale, 0.f);
}
