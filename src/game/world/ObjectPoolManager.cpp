/*
 * Lends map chunks out by position in MapPool and takes them back at the end of that list. A chunk
 * leaves the list in GetMap and re-enters it in RestoreMap, while it stays a child of this object
 * throughout. An index from GetRandomIndex therefore holds only until the list next changes.
 */
#include "game/world/ObjectPoolManager.h"

#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"

#include <fmt/format.h>

namespace game {

void ObjectPoolManager::bind(platform::KindBuilder<ObjectPoolManager>& k) {
    k.name("ObjectPoolManager");
    k.field<&ObjectPoolManager::OrlPlayer>("OrlPlayer");
    k.op<&ObjectPoolManager::GetRandomIndex>("GetRandomIndex");
    k.op<&ObjectPoolManager::RestoreMap>("RestoreMap");
    k.op<&ObjectPoolManager::HiddenAllObject>("HiddenAllObject");
}

void ObjectPoolManager::onCreate() {
    SingletonBehavior<ObjectPoolManager>::onCreate();
    MapPool.clear();
    // The list starts in child order, with every chunk counted as not in use.
    for (platform::Object* child : object().children()) MapPool.emplace_back(child);
}

int32_t ObjectPoolManager::GetRandomIndex() {
    return scene().random().range(0, static_cast<int32_t>(MapPool.size()) - 1);
}

platform::Ref<platform::Object> ObjectPoolManager::GetMap(int32_t PoolIndex, platform::Vec3 Pos) {
    if (PoolIndex < 0 || static_cast<size_t>(PoolIndex) >= MapPool.size()) {
        scene().log(fmt::format("ObjectPoolManager {}: no chunk at pool index {} (the pool holds {})",
                                object().path(), PoolIndex, MapPool.size()));
        return {};
    }
    platform::Ref<platform::Object> chunk = MapPool[static_cast<size_t>(PoolIndex)];
    // Later entries move down by one: after index 2 of five is taken, the former entry 3 answers
    // to index 2.
    MapPool.erase(MapPool.begin() + PoolIndex);
    // An entry whose object is gone is still removed from the list, and the caller gets an absent
    // reference.
    if (chunk) chunk->transform().setPosition(Pos);
    return chunk;
}

void ObjectPoolManager::RestoreMap(platform::Ref<platform::Object> Map) {
    if (!Map) {
        scene().log("ObjectPoolManager " + object().path() + ": a chunk to return is gone; nothing returned");
        return;
    }
    auto& rng = scene().random();
    // x comes from the bounds -100 and -200 given in that order; the draw includes both ends.
    const int32_t a = rng.range(-100, -200);
    const int32_t b = rng.range(-100, 99);
    const int32_t c = rng.range(-100, 99);
    Map->transform().setPosition({static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)});
    MapPool.push_back(Map);
}

void ObjectPoolManager::HiddenAllObject() {
    // Walks the children and not MapPool, which lacks the chunks in use.
    for (platform::Object* child : object().children()) child->setActive(false);
}

}  // namespace game
