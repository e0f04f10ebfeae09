// The component kinds of this folder, registered by name.
#include "game/Kinds.h"

#include "game/player/CameraMovement.h"
#include "game/player/PlayerMoveListener.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PositionLimit.h"
#include "platform/core/Registry.h"

namespace game {

void registerPlayerKinds() {
    platform::kindOf<PlayerMovement>();
    platform::kindOf<PlayerMoveListener>();
    platform::kindOf<PositionLimit>();
    platform::kindOf<CameraMovement>();
}

}  // namespace game
