// The hop sound for scene data bindings.
#include "game/audio/SoundOutput.h"

#include "game/audio/SoundManager.h"
#include "platform/core/Scene.h"

namespace game {

void SoundOutput::bind(platform::KindBuilder<SoundOutput>& k) {
    k.name("SoundOutput");
    k.op<&SoundOutput::PlayPlayerMove>("PlayPlayerMove");
}

void SoundOutput::PlayPlayerMove() {
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::playerMove);
}

}  // namespace game
