// The component kinds of the frame and object core, registered by name.
#include "game/Kinds.h"

#include "game/core/SharedData.h"
#include "game/core/globalUpdateManager.h"

namespace game {

void registerCoreKinds() {
    platform::kindOf<globalUpdateManager>();
    platform::kindOf<VarDataBase>();
    platform::kindOf<GlobalVar>();
    platform::kindOf<DontDestroy>();
}

}  // namespace game
