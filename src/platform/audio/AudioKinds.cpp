// The component kinds of this layer, registered by name.
#include "platform/Kinds.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Registry.h"

namespace platform {

void registerAudioKinds() {
    kindOf<AudioSource>();
    kindOf<AudioListener>();
}

}  // namespace platform
