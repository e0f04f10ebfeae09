// SoundManager: every game sound goes through here, by name. Three ways of playing: overlapping
// one-shots on one shared non-positional source ("One Shot Sound"), positional sounds on short-
// lived "Sound" objects placed in the world (destroyed when their clip ends), and the music on
// its own "Bgm" source. There is no instance and no set-up: holders are made on first use in the
// scene given, and a destroyed holder is made again on the next request. Clips come from the
// asset catalogue; a sound without a clip plays nothing.
#pragma once

#include "game/core/Sounds.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Context.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/resources/AudioClip.h"

namespace platform {
class Scene;
}

#include <cstdint>

namespace game {

class SoundManager {
  public:
    using SoundEnum = game::SoundEnum;
    static constexpr int32_t kSoundCount = game::kSoundCount;
    // The name of a sound ("HitByCar"), or "" for a value outside the enumeration.
    static const char* soundName(SoundEnum sound) { return game::soundName(sound); }
    // The sound of that name, when there is one.
    static bool soundFromName(std::string_view name, SoundEnum& out) {
        return game::soundFromName(name, out);
    }

    // A one-shot on the shared source; HitByCar also stops the music.
    static void PlaySound(platform::Scene& scene, SoundEnum sound);
    // A positional sound at `position`; volumes above 1 play at full volume. A null or empty clip
    // plays nothing.
    static void PlaySound(platform::Scene& scene, const platform::AudioClip* clip, platform::Vec3 position,
                          float Volume);
    static void PlaySound(platform::Scene& scene, SoundEnum sound, platform::Vec3 position, float Volume);
    // A positional call of a bird clip drawn at random from the catalogue.
    static void PlayBirdSound(platform::Scene& scene, platform::Vec3 position, float Volume);
    // Starts the music from its beginning; it does not loop.
    static void PlayBgm(platform::Scene& scene);
    // The catalogue's clip for the sound, or nullptr.
    static const platform::AudioClip* GetAudioClip(platform::Scene& scene, SoundEnum sound);
    // The player's levels (0..1) of the music and of every other sound: sounds from now on play
    // at them, and the music playing now changes at once.
    static void SetLevels(platform::Scene& scene, float music, float effects);

    static inline platform::PerGame<float> musicLevel{[] { return 1.f; }};
    static inline platform::PerGame<float> effectsLevel{[] { return 1.f; }};

    // The holders of the running game (each game has its own).
    static inline platform::PerGame<platform::Ref<platform::Object>> oneShotObject;
    static inline platform::PerGame<platform::Ref<platform::Object>> bgmObject;
    static inline platform::PerGame<platform::Ref<platform::AudioSource>> oneShotAudioSource;
    static inline platform::PerGame<platform::Ref<platform::AudioSource>> bgmAudioSource;

    SoundManager() = delete;
};

}  // namespace game
