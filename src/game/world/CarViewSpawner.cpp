#include "game/world/CarViewSpawner.h"

#include "game/world/EnemyViewCollision.h"
#include "platform/core/Scene.h"

namespace game {

void CarViewSpawner::bind(platform::KindBuilder<CarViewSpawner>& k) {
    k.name("CarViewSpawner");
    k.field<&CarViewSpawner::SpawnType>("SpawnType");
}

void CarViewSpawner::onFirstActive() {
    platform::Object& model = scene().instantiate(*SpawnType, &object());
    model.transform().setLocalPosition({0.f, -0.5f, 0.f});
    model.addComponent<EnemyViewCollision>();
}

}  // namespace game
