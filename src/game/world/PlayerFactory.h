// The player spawner of a chunk: when the chunk is set up near the start of the chain (x <= 5,
// which only the first chunk after a reset meets) it creates the player from the pool's player
// template and publishes it as the run's player.
#pragma once

#include "platform/core/Component.h"

namespace game {

class PlayerFactory final : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerFactory>& k);

    void Init();
    void Spawn();
    void disspawn();
};

}  // namespace game
