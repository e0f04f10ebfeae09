// The window's sound settings: read from the store, the command line's volume winning and kept,
// and the product of volume and mute reaching the backend.
#include "frontend/SoundSettings.h"

#include "frontend/WindowApp.h"

#include "platform/core/Scene.h"

#include <gtest/gtest.h>

using frontend::SoundSettings;

namespace {

// Hears only the master volume.
class VolumeBackend final : public platform::SilentAudioBackend {
  public:
    void setMasterVolume(float v) override { heard = v; }
    // Starts at a value no volume can have, so a backend that was never told its volume is not
    // mistaken for a silent one.
    float heard = -1.f;
};

TEST(SoundSettingsTest, TheStoreKeepsVolumeAndMuteAndTheCommandLineVolumeWinsAndIsKept) {
    platform::SettingsStore store;
    SoundSettings fresh = SoundSettings::load(store);
    EXPECT_EQ(fresh.volume, 1.f);
    EXPECT_FALSE(fresh.muted);
    EXPECT_FALSE(store.hasKey(SoundSettings::kVolumeKey))
        << "nothing is written until there is something to keep";

    // The volume is stored as a whole percentage, so 0.25 becomes 25 and comes back exactly.
    // Passing it to load is enough to store it; no save is needed.
    SoundSettings given = SoundSettings::load(store, 0.25f);
    EXPECT_EQ(given.volume, 0.25f);
    EXPECT_EQ(store.getInt(SoundSettings::kVolumeKey), 25);

    given.muted = true;
    given.save(store);
    SoundSettings next = SoundSettings::load(store);
    EXPECT_EQ(next.volume, 0.25f);
    EXPECT_TRUE(next.muted);

    // 900 percent would be a volume of 9, and load limits it to 1.
    store.setInt(SoundSettings::kVolumeKey, 900);  // a hand-edited file
    EXPECT_EQ(SoundSettings::load(store).volume, 1.f);
}

TEST(SoundSettingsTest, TheBackendHearsTheVolumeOrSilenceWhenMutedAcrossABackendChange) {
    platform::Scene scene;
    auto& audio = scene.service<platform::AudioSystem>();
    auto first = std::make_unique<VolumeBackend>();
    // The audio system takes ownership of the backend, so this plain pointer is for looking only.
    // It is moved to the second backend before that one replaces the first.
    VolumeBackend* heard = first.get();
    audio.setBackend(std::move(first));
    SoundSettings s{0.5f, false};
    s.apply(audio);
    EXPECT_EQ(heard->heard, 0.5f);
    s.muted = true;
    s.apply(audio);
    EXPECT_EQ(heard->heard, 0.f);
    auto second = std::make_unique<VolumeBackend>();
    heard = second.get();
    audio.setBackend(std::move(second));
    EXPECT_EQ(heard->heard, 0.f) << "a new backend starts muted too";
    // Unmuting brings back 0.5 without another apply, so the audio system holds the volume and the
    // mute apart and a mute does not overwrite the volume.
    audio.setMuted(false);
    EXPECT_EQ(heard->heard, 0.5f);
}

TEST(SoundSettingsTest, VolumeOptionIsANumberFromZeroToOne) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // Both ends of the range are accepted. The whole text must be a number, so 0.5x is refused
    // despite its valid start, and nan is refused although it can be read as a float.
    for (const Case& c : {Case{"0", true, 0.f}, Case{"1", true, 1.f}, Case{"0.3", true, 0.3f},
                          Case{"1.5", false, 0}, Case{"-0.1", false, 0}, Case{"loud", false, 0},
                          Case{"", false, 0}, Case{"nan", false, 0}, Case{"0.5x", false, 0}}) {
        // Preset to a value outside the range, so the checks can tell an untouched result from one
        // that was written.
        float v = -1.f;
        std::string error = frontend::parseVolume(c.text, v);
        EXPECT_EQ(error.empty(), c.ok) << c.text << ": " << error;
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        } else {
            EXPECT_NE(error.find("--volume"), std::string::npos);
            EXPECT_EQ(v, -1.f) << "a refused value is not taken";
        }
    }
}

TEST(SoundSettingsTest, PlayTakesItsVolumeOption) {
    frontend::WindowOptions o;
    // The settings path need not exist, because parsing only records it.
    EXPECT_EQ(frontend::parseWindowOptions({"--volume", "0.4", "--settings", "/nonexistent/s.json"}, o), "");
    ASSERT_TRUE(o.volume.has_value());
    EXPECT_FLOAT_EQ(*o.volume, 0.4f);
    frontend::WindowOptions bad;
    // A value out of range and a missing value give different messages, and both name the option.
    EXPECT_NE(frontend::parseWindowOptions({"--volume", "2"}, bad).find("--volume takes a number from 0"),
              std::string::npos);
    EXPECT_NE(frontend::parseWindowOptions({"--volume"}, bad).find("--volume needs a number"),
              std::string::npos);
}

}  // namespace
