// The component kinds of this part of the folder, registered by name.
#include "game/Kinds.h"

#include "game/economy/GameSystemExample.h"
#include "platform/core/Registry.h"

namespace game {

void registerGameSystemKinds() {
    platform::kindOf<GameSystemExample>();
}

}  // namespace game
