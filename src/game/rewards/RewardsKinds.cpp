// The component kinds of this folder, registered by name.
#include "game/Kinds.h"

#include "game/rewards/TreasureAni.h"
#include "game/rewards/TreasureCollision.h"
#include "game/rewards/TreasureMovement.h"
#include "game/rewards/TreasureSound.h"
#include "platform/core/Registry.h"

namespace game {

void registerRewardsKinds() {
    using platform::kindOf;
    kindOf<TreasureCollision>();
    kindOf<TreasureMovement>();
    kindOf<TreasureAni>();
    kindOf<TreasureSound>();
}

}  // namespace game
