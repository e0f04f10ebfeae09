// The component kinds of this folder, registered by name.
#include "game/Kinds.h"

#include "game/audio/BirdSoundPlayer.h"
#include "game/audio/SoundOutput.h"
#include "platform/core/Registry.h"

namespace game {

void registerAudioKinds() {
    platform::kindOf<BirdSoundPlayer>();
    platform::kindOf<SoundOutput>();
}

}  // namespace game
