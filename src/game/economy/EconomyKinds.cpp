// The component kinds of this folder, registered by name.
#include "game/Kinds.h"

#include "game/economy/JavaActivity.h"
#include "game/economy/JavaActivityEmulator.h"
#include "game/economy/LifeManager.h"
#include "game/economy/OrvoFunctionCaller.h"
#include "game/economy/PlayerSettings.h"
#include "platform/core/Registry.h"

namespace game {

void registerEconomyKinds() {
    platform::kindOf<JavaActivity>();
    platform::kindOf<LifeManager>();
    platform::kindOf<OrvoFunctionCaller>();
    platform::kindOf<JavaActivityEmulator>();
    platform::kindOf<PlayerSettings>();
}

}  // namespace game
