/*
 * Requests the chest-opening sound on each call of Open; no state is kept, so a second call
 * requests it again.
 */
#include "game/rewards/TreasureSound.h"

#include "game/audio/SoundManager.h"
#include "platform/core/Scene.h"

namespace game {

void TreasureSound::bind(platform::KindBuilder<TreasureSound>& k) {
    k.name("TreasureSound");
    k.op<&TreasureSound::Open>("Open");
}

void TreasureSound::Open() {
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::TreasureOpen);
}

}  // namespace game
