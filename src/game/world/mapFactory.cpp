/*
 * Takes a chunk from the pool at this object's position and runs its set-up, returning the chunk
 * only if both steps succeed.
 */
#include "game/world/mapFactory.h"

#include "game/world/Map.h"
#include "game/world/ObjectPoolManager.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

namespace game {

void mapFactory::bind(platform::KindBuilder<mapFactory>& k) {
    k.name("mapFactory");
    k.op<&mapFactory::Spawn>("Spawn");
}

platform::Ref<platform::Object> mapFactory::Spawn(int32_t Index) {
    platform::Ref<platform::Object> chunk =
        ObjectPoolManager::instance(scene())->GetMap(Index, transform().position());
    if (!chunk) return {};
    Map* map = chunk->getComponent<Map>();
    if (!map) {
        scene().log("mapFactory: chunk " + chunk->path() + " has no Map component on its root");
        return {};
    }
    // Must follow GetMap, which moves the chunk: PlayerFactory::Init decides by world position.
    map->InitThisMap();
    if (!map->isSetUp()) return {};
    return chunk;
}

}  // namespace game
