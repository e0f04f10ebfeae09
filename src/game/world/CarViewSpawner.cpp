/*
 * Builds the runner's body from a template that CarFactory fills in. SpawnType is read once, in
 * onFirstActive, so it has to be set before that runs.
 */
#include "game/world/CarViewSpawner.h"

#include "game/world/EnemyViewCollision.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

namespace game {

void CarViewSpawner::bind(platform::KindBuilder<CarViewSpawner>& k) {
    k.name("CarViewSpawner");
    k.field<&CarViewSpawner::SpawnType>("SpawnType");
}

void CarViewSpawner::onFirstActive() {
    if (!SpawnType) {
        scene().log("CarViewSpawner " + object().path() +
                    ": no model template (SpawnType); the runner has no body");
        return;
    }
    platform::Object& model = scene().instantiate(*SpawnType, &object());
    model.transform().setLocalPosition({0.f, -0.5f, 0.f});
    // Added to the new model instance, so the template itself need not carry the component.
    model.addComponent<EnemyViewCollision>();
}

}  // namespace game
