// Attaches the animal model to a runner when it first becomes active, half a unit down, and
// gives the model an EnemyViewCollision so that its trigger volume reports to the runner's
// EnemyCollision.
#pragma once

#include "platform/core/Component.h"

namespace game {

class CarViewSpawner : public platform::Component {
  public:
    static void bind(platform::KindBuilder<CarViewSpawner>& k);

    platform::Ref<platform::Object> SpawnType;  // the model template; set by the lane spawner

    void onFirstActive() override;
};

}  // namespace game
