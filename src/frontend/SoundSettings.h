// The player's sound settings in a window: the master volume (`--volume 0..1`) and the mute
// toggle, kept in the settings store ("VOLUME" in percent, "MUTE" 0 or 1) so the next session
// starts as this one ended, and applied to the scene's audio service.
#pragma once

#include "platform/audio/AudioSystem.h"
#include "platform/settings/SettingsStore.h"

#include <optional>
#include <string>

namespace frontend {

struct SoundSettings {
    static constexpr const char* kVolumeKey = "VOLUME";  // percent, 0..100
    static constexpr const char* kMuteKey = "MUTE";      // 0 or 1

    float volume = 1.f;
    bool muted = false;

    // What the store holds (full volume, not muted, where it holds nothing; stored values out of
    // range are brought into it); a volume given on the command line wins and is stored.
    static SoundSettings load(platform::SettingsStore& store, std::optional<float> volumeOption = {});
    void save(platform::SettingsStore& store) const;
    void apply(platform::AudioSystem& audio) const;
};

// Reads a `--volume` value: a number from 0 to 1. Returns an error text, empty on success.
std::string parseVolume(const std::string& text, float& out);

}  // namespace frontend
