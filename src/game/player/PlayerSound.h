// PlayerSound: the player's sounds: the hop as a one-shot, the splash as a positional sound at
// the player.
#pragma once

#include "platform/core/Component.h"

namespace game {

class PlayerSound : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerSound>& k);

    void Move();
    void Water();

    static constexpr float kWaterVolume = 1.5f;
};

}  // namespace game
