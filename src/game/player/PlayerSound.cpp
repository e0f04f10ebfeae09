/*
 * Passes the bound operations on to SoundManager as play requests; no state is kept, so each call
 * makes a new request.
 */
#include "game/player/PlayerSound.h"

#include "game/audio/SoundManager.h"
#include "platform/core/Scene.h"

namespace game {

void PlayerSound::bind(platform::KindBuilder<PlayerSound>& k) {
    k.name("PlayerSound");
    k.op<&PlayerSound::Move>("Move");
    k.op<&PlayerSound::Water>("Water");
}

void PlayerSound::Move() {
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::playerMove);
}

void PlayerSound::Water() {
    // The position is read once, at the call.
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::ToWater, transform().position(), kWaterVolume);
}

}  // namespace game
