// The component kinds of this part of the folder, registered by name.
#include "game/Kinds.h"

#include "game/rewards/CoinGetBehavior.h"
#include "game/rewards/CoinManager.h"
#include "platform/core/Registry.h"

namespace game {

void registerCoinKinds() {
    platform::kindOf<CoinGetBehavior>();
    platform::kindOf<CoinManager>();
}

}  // namespace game
