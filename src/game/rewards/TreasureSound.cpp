/*
 * Plays the chest-opening sound through SoundManager when the bound operation Open is called; it
 * keeps no state.
 */
#include "game/rewards/TreasureSound.h"

#include "game/audio/SoundManager.h"

namespace game {

void TreasureSound::bind(platform::KindBuilder<TreasureSound>& k) {
    k.name("TreasureSound");
    k.op<&TreasureSound::Open>("Open");
}

void TreasureSound::Open() {
    SoundManager::PlaySound(SoundManager::SoundEnum::TreasureOpen);
}

}  // namespace game
