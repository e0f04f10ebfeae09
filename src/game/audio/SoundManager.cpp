// One-shot, positional and music playback by sound name.
#include "game/audio/SoundManager.h"

#include "game/core/GameAssets.h"
#include "platform/core/Scene.h"
#include "platform/math/Random.h"

#include <algorithm>

namespace game {

namespace {

// Positional sounds fade out over 20 units and never shift pitch with motion.
constexpr float kPositionalMaxDistance = 20.f;

// Makes the holder of a reused source when it or its source is gone; true when it made one.
bool ensureSource(platform::Scene& scene, const char* name, platform::Ref<platform::Object>& holder,
                  platform::Ref<platform::AudioSource>& source) {
    // Both references are tested because the object and its component can go separately; if either
    // is gone, a new pair is made and both references are replaced together.
    if (holder && source) return false;
    platform::Object& made = scene.createObject(name);
    holder = platform::Ref<platform::Object>(&made);
    source = platform::Ref<platform::AudioSource>(&made.addComponent<platform::AudioSource>());
    return true;
}

}  // namespace

// The pointer leads into the catalogue's own map, so use it at once and don't keep it past a reset
// or replacement of the catalogue. Null covers three cases: no catalogue, no entry, or an entry
// whose clip is empty.
const platform::AudioClip* SoundManager::GetAudioClip(platform::Scene& scene, SoundEnum sound) {
    GameAssets* assets = GameAssets::i(scene);
    if (!assets) return nullptr;
    const auto& clips = assets->soundAudioClipDictionary();
    auto it = clips.find(sound);
    if (it == clips.end() || !it->second) return nullptr;
    return &it->second;
}

void SoundManager::PlaySound(platform::Scene& scene, SoundEnum sound) {
    const platform::AudioClip* clip = GetAudioClip(scene, sound);
    if (!clip) return;
    auto& source = oneShotAudioSource.in(scene);
    ensureSource(scene, "One Shot Sound", oneShotObject.in(scene), source);
    // The level is handed over with this one shot, so a later SetLevels affects the next sounds
    // and not this call.
    source->playOneShot(*clip, effectsLevel.in(scene));
    auto& bgm = bgmAudioSource.in(scene);
    if (sound == SoundEnum::HitByCar && bgmObject.in(scene) && bgm) bgm->stop();
}

void SoundManager::PlaySound(platform::Scene& scene, const platform::AudioClip* clip, platform::Vec3 position,
                             float Volume) {
    // Also catches the null that GetAudioClip returns, which is why the overload by name passes it
    // on unchecked.
    if (!clip || !*clip) return;
    platform::Object& holder = scene.createObject("Sound");
    holder.transform().setPosition(position);
    auto& source = holder.addComponent<platform::AudioSource>();
    source.clip = *clip;
    // The cap comes before the player's level: a Volume of 1.5 at effects level 0.4 plays at 0.4,
    // not 0.6.
    source.volume = std::min(Volume, 1.f) * effectsLevel.in(scene);
    source.maxDistance = kPositionalMaxDistance;
    source.spatialBlend = 1.f;
    source.rolloffMode = platform::RolloffMode::Logarithmic;
    source.dopplerLevel = 0.f;
    source.play();
    // The holder is removed after the clip's length, so each call cleans up its own object and
    // overlapping sounds don't share a source.
    scene.destroy(holder, clip->length);
}

void SoundManager::PlaySound(platform::Scene& scene, SoundEnum sound, platform::Vec3 position, float Volume) {
    PlaySound(scene, GetAudioClip(scene, sound), position, Volume);
}

void SoundManager::PlayBirdSound(platform::Scene& scene, platform::Vec3 position, float Volume) {
    GameAssets* assets = GameAssets::i(scene);
    if (!assets || assets->BirdAudioArray.empty()) return;
    // range includes both ends, so four clips give draws 0..3. The empty list has to be ruled out
    // first, or last would be -1.
    const auto last = static_cast<int32_t>(assets->BirdAudioArray.size()) - 1;
    const auto index = static_cast<size_t>(scene.random().range(0, last));
    // Copied out: creating the holder must not depend on the catalogue's list staying put.
    const platform::AudioClip clip = assets->BirdAudioArray[index];
    // Passing the address of a local is fine here: the callee copies the clip into its source and
    // reads the length before it returns.
    PlaySound(scene, &clip, position, Volume);
}

void SoundManager::PlayBgm(platform::Scene& scene) {
    const platform::AudioClip* clip = GetAudioClip(scene, SoundEnum::Bgm);
    if (!clip) return;
    auto& source = bgmAudioSource.in(scene);
    // A reused source is stopped first so that the music restarts from its beginning; a newly made
    // one has nothing to stop.
    if (!ensureSource(scene, "Bgm", bgmObject.in(scene), source)) source->stop();
    source->clip = *clip;
    source->volume = musicLevel.in(scene);
    source->play();
}

void SoundManager::SetLevels(platform::Scene& scene, float music, float effects) {
    // Levels are stored clamped, so 1.3 becomes 1 and the playing code can multiply by them
    // without checking again.
    musicLevel.in(scene) = std::clamp(music, 0.f, 1.f);
    effectsLevel.in(scene) = std::clamp(effects, 0.f, 1.f);
    if (auto& bgm = bgmAudioSource.in(scene); bgmObject.in(scene) && bgm) bgm->volume = musicLevel.in(scene);
}

}  // namespace game
