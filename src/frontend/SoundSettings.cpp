// Loading, storing and applying the player's volume and mute.
#include "frontend/SoundSettings.h"

#include "platform/math/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace frontend {

SoundSettings SoundSettings::load(platform::SettingsStore& store, std::optional<float> volumeOption) {
    SoundSettings s;
    s.volume = static_cast<float>(std::clamp(store.getInt(kVolumeKey, 100), 0, 100)) / 100.f;
    s.muted = store.getInt(kMuteKey, 0) != 0;
    if (volumeOption) {
        s.volume = std::clamp(*volumeOption, 0.f, 1.f);
        // The stored mute was read above, so this save writes it back unchanged beside the new
        // volume.
        s.save(store);
    }
    return s;
}

void SoundSettings::save(platform::SettingsStore& store) const {
    store.setInt(kVolumeKey, static_cast<int32_t>(std::lround(std::clamp(volume, 0.f, 1.f) * 100.f)));
    store.setInt(kMuteKey, muted ? 1 : 0);
    // Kept at once, as the game keeps what it saves: a game that is killed (or crashes) after
    // the player muted it starts muted next time.
    store.flush();
}

// Volume and mute are passed separately, so muting leaves the chosen level intact for unmuting.
void SoundSettings::apply(platform::AudioSystem& audio) const {
    audio.setMasterVolume(volume);
    audio.setMuted(muted);
}

std::string parseVolume(const std::string& text, float& out) {
    float v = 0.f;
    // NaN fails both range comparisons, so only the finite check rejects it; on error `out` keeps
    // its old value.
    if (!platform::parseDecimal(text, v) || !std::isfinite(v) || v < 0.f || v > 1.f)
        return "--volume takes a number from 0 (silent) to 1 (full), not '" + text + "'";
    out = v;
    return {};
}

}  // namespace frontend
