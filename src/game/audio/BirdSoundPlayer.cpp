// Random bird calls from a fifth of the carriers.
#include "game/audio/BirdSoundPlayer.h"

#include "game/audio/SoundManager.h"
#include "platform/core/Scene.h"
#include "platform/math/Random.h"

namespace game {

namespace {
constexpr int32_t kCallingDraws = 20;  // draws 0..20 of 0..99 call: 21 in 100 carriers
constexpr float kMinSeconds = 5.5f;
constexpr float kMaxSeconds = 15.5f;
constexpr float kVolume = 0.5f;
}  // namespace

void BirdSoundPlayer::bind(platform::KindBuilder<BirdSoundPlayer>& k) {
    k.name("BirdSoundPlayer");
    k.op<&BirdSoundPlayer::PlaySound>("PlaySound");
}

// Draws 21 to 99 leave the carrier silent for good, having used one value of the scene's random
// source; a caller uses three. Adding or reordering draws shifts what later users of that source
// get for the same seed.
void BirdSoundPlayer::onFirstActive() {
    if (scene().random().range(0, 99) > kCallingDraws) return;
    const float delay = scene().random().range(kMinSeconds, kMaxSeconds);
    const float period = scene().random().range(kMinSeconds, kMaxSeconds);
    // The text must match the operation name registered in bind.
    invokeRepeating("PlaySound", delay, period);
}

void BirdSoundPlayer::PlaySound() {
    SoundManager::PlayBirdSound(scene(), transform().position(), kVolume);
}

}  // namespace game
