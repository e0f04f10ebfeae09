// Removes its object once the player has left it more than 4 units behind. Polls every 1.1 to
// 2.555 s (drawn once), starting 7 s after the object first becomes active; never per frame.
#pragma once

#include "platform/core/Component.h"

namespace game {

class DestroyChecker : public platform::Component {
  public:
    static void bind(platform::KindBuilder<DestroyChecker>& k);

    void onFirstActive() override;
    void DestroyCheck();
};

}  // namespace game
