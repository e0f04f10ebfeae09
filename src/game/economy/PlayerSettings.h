// PlayerSettings: the player's own choices, kept in the settings store so the next session starts
// as this one ended — the music's and the other sounds' levels and switches, haptics, the colour-
// safe palette and reduced motion — applied to the game (the sound manager's levels, the view
// options the renderer reads) and shown on the labels of the settings panel and the pause screen
// (scene data binds their buttons to the operations below). Keys, each an integer:
// "MUSICVOLUME" and "EFFECTSVOLUME" (percent), "MUSICON", "EFFECTSON", "HAPTICS",
// "COLOURSAFE" and "REDUCEDMOTION" (0 or 1).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"
#include "platform/ui/Text.h"

#include <cstdint>

namespace game {

class PlayerSettings : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerSettings>& k);

    static constexpr int32_t kLevelStep = 10;  // percent a press of − or + moves a level

    // The labels that show the choices (scene data; any may be absent).
    platform::Ref<platform::Text> musicLabel;
    platform::Ref<platform::Text> effectsLabel;
    platform::Ref<platform::Text> hapticsLabel;
    platform::Ref<platform::Text> paletteLabel;
    platform::Ref<platform::Text> motionLabel;
    platform::Ref<platform::Text> pauseMusicLabel;
    platform::Ref<platform::Text> pauseEffectsLabel;

    int32_t musicVolume = 100;
    int32_t effectsVolume = 100;
    bool musicOn = true;
    bool effectsOn = true;
    bool haptics = true;
    bool colourSafe = false;
    bool reducedMotion = false;

    void MusicDown() { setLevel(musicVolume, musicVolume - kLevelStep); }
    void MusicUp() { setLevel(musicVolume, musicVolume + kLevelStep); }
    void EffectsDown() { setLevel(effectsVolume, effectsVolume - kLevelStep); }
    void EffectsUp() { setLevel(effectsVolume, effectsVolume + kLevelStep); }
    void ToggleMusic() { toggle(musicOn); }
    void ToggleEffects() { toggle(effectsOn); }
    void ToggleHaptics() { toggle(haptics); }
    void TogglePalette() { toggle(colourSafe); }
    void ToggleReducedMotion() { toggle(reducedMotion); }

    // The running game's settings, or absent (haptics and motion then take their defaults).
    static platform::Ref<PlayerSettings> Instance(const platform::Context& game) {
        return instance_.in(game);
    }
    static bool hapticsOn(const platform::Context& game);
    static bool reducedMotionOn(const platform::Context& game);

    void onCreate() override;
    void onFirstActive() override;

  private:
    void setLevel(int32_t& level, int32_t to);
    void toggle(bool& flag);
    void load();
    void saveAndApply();
    void apply();
    void show();

    static inline platform::PerGame<platform::Ref<PlayerSettings>> instance_;
};

}  // namespace game
