// The hit on the player, on a runner's root. The model's EnemyViewCollision reports every entry
// into the runner's trigger volume here: the player entering raises its death event, and any
// entry plays the hit sound (which also stops the music). Entering is the hit; no speed or
// overlap test is needed.
#pragma once

#include "platform/core/Component.h"

namespace game {

class EnemyCollision : public platform::Component {
  public:
    static void bind(platform::KindBuilder<EnemyCollision>& k);

    void OnChildTriggerEnter(platform::Collider& other);
};

}  // namespace game
