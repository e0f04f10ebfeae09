// Hands control to the player: switches on the gesture recognizer of the current player, so taps
// and swipes start to drive its hops. Bound in scene data to the start of a run.
#pragma once

#include "platform/core/Component.h"

namespace game {

class PlayerStartControll : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerStartControll>& k);

    void SetPlayerControllAble();
};

}  // namespace game
