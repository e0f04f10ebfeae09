// Sits on a runner's animal model, the object with the trigger volume, and hands every entry
// into that volume to the EnemyCollision on the runner (the model's parent).
#pragma once

#include "platform/core/Component.h"

namespace game {

class EnemyViewCollision : public platform::Component {
  public:
    static void bind(platform::KindBuilder<EnemyViewCollision>& k);

    void onTriggerEnter(platform::Collider& other) override;
};

}  // namespace game
