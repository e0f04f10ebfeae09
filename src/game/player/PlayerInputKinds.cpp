// The component kinds of this part of the folder, registered by name.
#include "game/Kinds.h"

#include "game/player/InputController.h"
#include "game/player/MiniGestureRecognizer.h"
#include "game/player/PlayerAni.h"
#include "game/player/PlayerCollision.h"
#include "game/player/PlayerDead.h"
#include "game/player/PlayerSound.h"
#include "platform/core/Registry.h"

namespace game {

void registerPlayerInputKinds() {
    platform::kindOf<MiniGestureRecognizer>();
    platform::kindOf<InputController>();
    platform::kindOf<PlayerDead>();
    platform::kindOf<PlayerAni>();
    platform::kindOf<PlayerSound>();
    platform::kindOf<PlayerCollision>();
}

}  // namespace game
