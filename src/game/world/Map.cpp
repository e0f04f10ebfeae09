/*
 * Sets a chunk up in two phases: it gathers the descendants and picks the spawners out of them,
 * then arms what it found. The lists are rebuilt on each InitThisMap call, so a reused chunk works
 * from its present children. isSetUp tells mapFactory afterwards whether the arming was reached.
 */
#include "game/world/Map.h"

#include "game/world/CarFactory.h"
#include "game/world/PlayerFactory.h"
#include "game/world/TreasureFactory.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace game {

void Map::bind(platform::KindBuilder<Map>& k) {
    k.name("Map");
    k.op<&Map::InitThisMap>("InitThisMap");
}

void Map::GetChildRecursive(platform::Object* obj) {
    if (!obj) return;
    for (platform::Object* child : obj->children()) {
        // A destroyed child is passed over together with everything below it.
        if (!child || child->destroyed()) continue;
        listOfChildren.emplace_back(child);
        GetChildRecursive(child);
    }
}

namespace {

// The one descendant carrying a component of kind T, or an error naming the two that clash.
template <class T>
bool findSingle(const std::vector<platform::Ref<platform::Object>>& objects, const char* kind,
                const platform::Object& root, platform::Ref<T>& out) {
    // Reset first, because a non-null out also serves as the mark that one was already found.
    out = nullptr;
    for (const auto& o : objects) {
        T* c = o->template getComponent<T>();
        if (!c) continue;
        if (out) {
            root.scene().log(
                fmt::format("Map {}: more than one {} in the chunk ({} and {}); the chunk is not set up",
                            root.path(), kind, out->object().path(), o->path()));
            return false;
        }
        out = c;
    }
    return true;
}

}  // namespace

void Map::InitThisMap() {
    // Cleared before the searches, so either early return below leaves isSetUp false even if an
    // earlier set-up succeeded.
    setUp_ = false;
    listOfChildren.clear();
    GetChildRecursive(&object());

    CarSpawners.clear();
    if (!findSingle(listOfChildren, "PlayerFactory", object(), playerSpawner)) return;
    if (!findSingle(listOfChildren, "TreasureFactory", object(), TreaureSpawner)) return;
    for (const auto& o : listOfChildren)
        if (CarFactory* lane = o->getComponent<CarFactory>()) CarSpawners.emplace_back(lane);
    setUp_ = true;

    for (const auto& lane : CarSpawners) lane->Init();
    if (TreaureSpawner) TreaureSpawner->Init();
    if (playerSpawner) playerSpawner->Init();
}

}  // namespace game
