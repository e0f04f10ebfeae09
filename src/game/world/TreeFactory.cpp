/*
 * Puts one randomly drawn decoration at the spawner's place on first activation; Spawn can also be
 * called by name from scene data, and each such call adds another decoration.
 */
#include "game/world/TreeFactory.h"

#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"

#include <fmt/format.h>

namespace game {

void TreeFactory::bind(platform::KindBuilder<TreeFactory>& k) {
    k.name("TreeFactory");
    k.field<&TreeFactory::SpawnTemplates>("SpawnTemplates");
    k.op<&TreeFactory::Spawn>("Spawn");
    k.op<&TreeFactory::disspawn>("disspawn");
}

void TreeFactory::onFirstActive() {
    Spawn();
}

void TreeFactory::Spawn() {
    if (SpawnTemplates.empty()) {
        scene().log("TreeFactory " + object().path() + ": SpawnTemplates is empty; no decoration created");
        return;
    }
    const int32_t k = scene().random().range(0, static_cast<int32_t>(SpawnTemplates.size()) - 1);
    const auto& chosen = SpawnTemplates[static_cast<size_t>(k)];
    // A draw that lands on a missing entry is reported and not repeated with another one.
    if (!chosen) {
        scene().log(fmt::format("TreeFactory {}: SpawnTemplates entry {} is missing; no decoration created",
                                object().path(), k));
        return;
    }
    platform::Object& deco = scene().instantiate(*chosen, object().parent());
    const platform::Vec3 at = transform().position();
    // Only x and z follow the spawner; the height is fixed at 0.5 in world space, whatever the
    // spawner's own height.
    deco.transform().setPosition({at.x, 0.5f, at.z});
    deco.setActive(true);
}

// Removes the spawner's own object; decorations are its siblings and stay.
void TreeFactory::disspawn() {
    scene().destroy(object());
}

}  // namespace game
