// The component kinds of this folder, registered by name.
#include "game/Kinds.h"

#include "game/world/CarFactory.h"
#include "game/world/CarMovement.h"
#include "game/world/CarSound.h"
#include "game/world/CarViewSpawner.h"
#include "game/world/DestroyChecker.h"
#include "game/world/EnemyCollision.h"
#include "game/world/EnemyViewCollision.h"
#include "game/world/GameLevelManager.h"
#include "game/world/Map.h"
#include "game/world/MapManager.h"
#include "game/world/MultiCarViewSpawner.h"
#include "game/world/ObjectPoolManager.h"
#include "game/world/PlayerFactory.h"
#include "game/world/TreasureFactory.h"
#include "game/world/TreeFactory.h"
#include "game/world/destoryer.h"
#include "game/world/mapFactory.h"
#include "platform/core/Registry.h"

namespace game {

// The calls are made for their effect on the registry, and their results are dropped. A new
// component of this folder needs both its include above and a line here. The name that scene data
// uses comes from the type's own bind function and not from this list.
void registerWorldKinds() {
    using platform::kindOf;
    kindOf<MapManager>();
    kindOf<ObjectPoolManager>();
    kindOf<mapFactory>();
    kindOf<GameLevelManager>();
    kindOf<Map>();
    kindOf<TreasureFactory>();
    kindOf<PlayerFactory>();
    kindOf<TreeFactory>();
    // Data refers to this kind by exactly this spelling, because destoryer::bind passes it to
    // k.name.
    kindOf<destoryer>();
    kindOf<CarFactory>();
    kindOf<CarMovement>();
    kindOf<CarSound>();
    kindOf<CarViewSpawner>();
    kindOf<MultiCarViewSpawner>();
    kindOf<DestroyChecker>();
    kindOf<EnemyCollision>();
    kindOf<EnemyViewCollision>();
}

}  // namespace game
