#include "platform/Kinds.h"

namespace platform {

void registerPlatformKinds() {
    registerUiKinds();
    registerPhysicsKinds();
    registerAudioKinds();
    registerAnimationKinds();
    registerInputKinds();
    registerHostKinds();
    registerResourceKinds();
}

}  // namespace platform
