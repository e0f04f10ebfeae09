// The component kinds of this part of the folder, registered by name.
#include "game/Kinds.h"

#include "platform/core/Registry.h"

namespace game {

void registerAssetKinds() {}

}  // namespace game
