/*
 * Maps each runner event to one SoundManager effect and keeps no state, so calls do not affect one
 * another here. EnemyCollision calls HitByCar directly, and CarMovement reaches Pass through its
 * PlayPass.
 */
#include "game/world/CarSound.h"

#include "game/audio/SoundManager.h"
#include "platform/core/Scene.h"

namespace game {

void CarSound::bind(platform::KindBuilder<CarSound>& k) {
    k.name("CarSound");
    k.op<&CarSound::HitByCar>("HitByCar");
    k.op<&CarSound::Horn>("Horn");
    k.op<&CarSound::Pass>("Pass");
}

void CarSound::HitByCar() {
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::HitByCar);
}
void CarSound::Horn() {
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::CarHorn);
}
void CarSound::Pass() {
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::CarPass);
}

}  // namespace game
