/*
 * Creates one model per spawn point on first activation, each a child of this object and each
 * drawn independently, so the same template can appear at several points.
 */
#include "game/world/MultiCarViewSpawner.h"

#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"

namespace game {

void MultiCarViewSpawner::bind(platform::KindBuilder<MultiCarViewSpawner>& k) {
    k.name("MultiCarViewSpawner");
    k.field<&MultiCarViewSpawner::SpawnArrays>("SpawnArrays");
    k.field<&MultiCarViewSpawner::SpawnPoints>("SpawnPoints");
}

void MultiCarViewSpawner::onFirstActive() {
    // Without spawn points the loop does nothing, so an empty template list is reported only when
    // points exist.
    if (SpawnArrays.empty() && !SpawnPoints.empty()) {
        scene().log("MultiCarViewSpawner " + object().path() + ": SpawnArrays is empty; no models created");
        return;
    }
    for (const auto& point : SpawnPoints) {
        // The range includes both ends: three templates give a draw from 0 to 2.
        const auto k = scene().random().range(0, static_cast<int32_t>(SpawnArrays.size()) - 1);
        const auto& chosen = SpawnArrays[static_cast<size_t>(k)];
        platform::Object& model = scene().instantiate(*chosen, &object());
        model.transform().setLocalPosition(point->transform().localPosition());
    }
}

}  // namespace game
