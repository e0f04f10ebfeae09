// The component kinds of this folder, registered by name.
#include "game/Kinds.h"

#include "platform/core/Registry.h"

namespace game {

void registerRewardsKinds() {
}

}  // namespace game
