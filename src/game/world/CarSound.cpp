/*
 * Maps each runner sound to one SoundManager entry and holds no state. EnemyCollision calls
 * HitByCar on a contact, and CarMovement's PlayPass calls Pass.
 */
#include "game/world/CarSound.h"

#include "game/audio/SoundManager.h"

namespace game {

void CarSound::bind(platform::KindBuilder<CarSound>& k) {
    k.name("CarSound");
    k.op<&CarSound::HitByCar>("HitByCar");
    k.op<&CarSound::Horn>("Horn");
    k.op<&CarSound::Pass>("Pass");
}

void CarSound::HitByCar() {
    SoundManager::PlaySound(SoundManager::SoundEnum::HitByCar);
}
void CarSound::Horn() {
    SoundManager::PlaySound(SoundManager::SoundEnum::CarHorn);
}
void CarSound::Pass() {
    SoundManager::PlaySound(SoundManager::SoundEnum::CarPass);
}

}  // namespace game
