/*
 * Creates a tagged chest at the spawner during chunk set-up, using MapManager's LevelWarp both to
 * decide whether one is due and to choose its template.
 */
#include "game/world/TreasureFactory.h"

#include "game/core/GameAssets.h"
#include "game/world/MapManager.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"

#include <fmt/format.h>

namespace game {

void TreasureFactory::bind(platform::KindBuilder<TreasureFactory>& k) {
    k.name("TreasureFactory");
    k.op<&TreasureFactory::Init>("Init");
    k.op<&TreasureFactory::Spawn>("Spawn");
    k.op<&TreasureFactory::disspawn>("disspawn");
}

void TreasureFactory::Init() {
    // MapManager raises LevelWarp only after the chunk has been placed and set up, so the first
    // chunk after a reset sees 0 here and the second sees 1.
    if (MapManager::instance(scene())->LevelWarp >= 1) Spawn();
}

void TreasureFactory::Spawn() {
    const int32_t warp = MapManager::instance(scene())->LevelWarp;
    GameAssets* assets = GameAssets::i(scene());
    if (!assets) return;  // the catalogue has logged why
    // LevelWarp 1 picks template 1, 2 picks template 0, and 3 picks template 1 again.
    const size_t which = static_cast<size_t>(warp % 2);
    if (which >= assets->TreasureViewArray.size() || !assets->TreasureViewArray[which]) {
        scene().log(
            fmt::format("TreasureFactory {}: the catalogue has no chest template {} (TreasureViewArray); no "
                        "chest created",
                        object().path(), which));
        return;
    }
    platform::Object& chest = scene().instantiate(*assets->TreasureViewArray[which], transform().position(),
                                                  platform::Quat{1.f, 0.f, 0.f, 0.f});
    chest.setTag("Treasure");
    chest.setActive(true);
}

// Removes the spawner's own object; the chest is separate and remains.
void TreasureFactory::disspawn() {
    scene().destroy(object());
}

}  // namespace game
