/*
 * The member fields are the one source for the saved keys, the sound levels, the view options and
 * the labels. At first activation they are loaded, applied and shown. After that each button
 * changes one field through setLevel or toggle, and saveAndApply stores the whole set and
 * refreshes everything that depends on it. Other code asks through the static queries, which also
 * answer when no settings component exists.
 */
#include "game/economy/PlayerSettings.h"

#include "game/audio/SoundManager.h"
#include "platform/core/Scene.h"
#include "platform/render/ViewOptions.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <string>

namespace game {

namespace {
// Players' saved choices live under these strings. Changing one makes load miss the old value and
// fall back to its default.
constexpr const char* kMusicVolume = "MUSICVOLUME";
constexpr const char* kEffectsVolume = "EFFECTSVOLUME";
constexpr const char* kMusicOn = "MUSICON";
constexpr const char* kEffectsOn = "EFFECTSON";
constexpr const char* kHaptics = "HAPTICS";
constexpr const char* kColourSafe = "COLOURSAFE";
constexpr const char* kReducedMotion = "REDUCEDMOTION";

void setLabel(const platform::Ref<platform::Text>& label, std::string text) {
    if (label) label->text = std::move(text);
}
const char* onOff(bool on) {
    return on ? "on" : "off";
}
}  // namespace

void PlayerSettings::bind(platform::KindBuilder<PlayerSettings>& k) {
    k.name("PlayerSettings");
    k.field<&PlayerSettings::musicLabel>("musicLabel");
    k.field<&PlayerSettings::effectsLabel>("effectsLabel");
    k.field<&PlayerSettings::hapticsLabel>("hapticsLabel");
    k.field<&PlayerSettings::paletteLabel>("paletteLabel");
    k.field<&PlayerSettings::motionLabel>("motionLabel");
    k.field<&PlayerSettings::pauseMusicLabel>("pauseMusicLabel");
    k.field<&PlayerSettings::pauseEffectsLabel>("pauseEffectsLabel");
    k.op<&PlayerSettings::MusicDown>("MusicDown");
    k.op<&PlayerSettings::MusicUp>("MusicUp");
    k.op<&PlayerSettings::EffectsDown>("EffectsDown");
    k.op<&PlayerSettings::EffectsUp>("EffectsUp");
    k.op<&PlayerSettings::ToggleMusic>("ToggleMusic");
    k.op<&PlayerSettings::ToggleEffects>("ToggleEffects");
    k.op<&PlayerSettings::ToggleHaptics>("ToggleHaptics");
    k.op<&PlayerSettings::TogglePalette>("TogglePalette");
    k.op<&PlayerSettings::ToggleReducedMotion>("ToggleReducedMotion");
}

// Published before load runs in onFirstActive. A query in between reads the member initialisers,
// which match the defaults used by load.
void PlayerSettings::onCreate() {
    instance_.in(scene()) = platform::Ref<PlayerSettings>(this);
}

void PlayerSettings::onFirstActive() {
    load();
    apply();
    show();
}

// Without a settings component haptics count as on, while reducedMotionOn below answers false: the
// same defaults as in load.
bool PlayerSettings::hapticsOn(const platform::Context& game) {
    auto s = Instance(game);
    return !s || s->haptics;
}

bool PlayerSettings::reducedMotionOn(const platform::Context& game) {
    auto s = Instance(game);
    return s && s->reducedMotion;
}

void PlayerSettings::load() {
    const platform::SettingsStore& store = platform::settings(scene());
    // A missing key gives 100, and a stored value outside the range is pulled in, so 250 becomes
    // 100 and -5 becomes 0.
    auto level = [&](const char* key) { return std::clamp(store.getInt(key, 100), 0, 100); };
    auto flag = [&](const char* key, bool fallback) { return store.getInt(key, fallback ? 1 : 0) != 0; };
    musicVolume = level(kMusicVolume);
    effectsVolume = level(kEffectsVolume);
    musicOn = flag(kMusicOn, true);
    effectsOn = flag(kEffectsOn, true);
    haptics = flag(kHaptics, true);
    colourSafe = flag(kColourSafe, false);
    reducedMotion = flag(kReducedMotion, false);
}

// The reference is to a member field, so saveAndApply sees the new value. From 95, a press of +
// asks for 105 and gets 100. A level can also be moved while its switch is off; it is saved but
// stays silent.
void PlayerSettings::setLevel(int32_t& level, int32_t to) {
    level = std::clamp(to, 0, 100);
    saveAndApply();
}

void PlayerSettings::toggle(bool& flag) {
    flag = !flag;
    saveAndApply();
}

// Writes all seven keys whichever one changed, so the callers need not say which. The flush on
// each press means the choice does not wait for the end of the session.
void PlayerSettings::saveAndApply() {
    platform::SettingsStore& store = platform::settings(scene());
    store.setInt(kMusicVolume, musicVolume);
    store.setInt(kEffectsVolume, effectsVolume);
    store.setInt(kMusicOn, musicOn ? 1 : 0);
    store.setInt(kEffectsOn, effectsOn ? 1 : 0);
    store.setInt(kHaptics, haptics ? 1 : 0);
    store.setInt(kColourSafe, colourSafe ? 1 : 0);
    store.setInt(kReducedMotion, reducedMotion ? 1 : 0);
    store.flush();
    apply();
    show();
}

void PlayerSettings::apply() {
    // Off sends level 0 but leaves the stored percentage alone, so switching on again brings back
    // the old volume. The cast comes before the division: 70 gives 0.7, where integer division
    // would give 0.
    SoundManager::SetLevels(scene(), musicOn ? static_cast<float>(musicVolume) / 100.f : 0.f,
                            effectsOn ? static_cast<float>(effectsVolume) / 100.f : 0.f);
    auto& view = scene().service<platform::ViewOptions>();
    view.palette = colourSafe ? platform::ViewOptions::PaletteChoice::ColourSafe
                              : platform::ViewOptions::PaletteChoice::Standard;
    view.reducedMotion = reducedMotion;
}

void PlayerSettings::show() {
    // A level of 0 with the switch on reads "0%", not "off", so the player can tell the two apart.
    // The pause screen's labels below show only the switch.
    auto level = [](bool on, int32_t v) { return on ? std::to_string(v) + "%" : std::string("off"); };
    setLabel(musicLabel, "Music " + level(musicOn, musicVolume));
    setLabel(effectsLabel, "Sounds " + level(effectsOn, effectsVolume));
    setLabel(hapticsLabel, std::string("Vibration ") + onOff(haptics));
    setLabel(paletteLabel, std::string("Colour-safe ") + onOff(colourSafe));
    setLabel(motionLabel, std::string("Less motion ") + onOff(reducedMotion));
    setLabel(pauseMusicLabel, std::string("Music ") + onOff(musicOn));
    setLabel(pauseEffectsLabel, std::string("Sounds ") + onOff(effectsOn));
}

}  // namespace game
