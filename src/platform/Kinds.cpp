/*
 * Registers three general kinds itself, then calls one registration function for each engine
 * layer, so a single call covers them all.
 */
#include "platform/Kinds.h"

#include "platform/core/Registry.h"
#include "platform/core/Relay.h"

namespace platform {

void registerPlatformKinds() {
    kindOf<EventRelay>();
    kindOf<EventChannel>();
    kindOf<ActiveSwitch>();
    registerUiKinds();
    registerPhysicsKinds();
    registerAudioKinds();
    registerAnimationKinds();
    registerInputKinds();
    registerHostKinds();
    registerResourceKinds();
    registerRenderKinds();
}

}  // namespace platform
