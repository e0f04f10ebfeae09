// PlayerDead: the player's death event, and the stripping of the player once it has died: its
// gestures, its death and animation components, and its physics, so that nothing more reaches
// or touches it. A runner's hit raises the same event through SetDead.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class PlayerDead : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerDead>& k);

    void SetDead();
    void GetLifeInsurance();
    void RemovePlayerScript();

  private:
    platform::Event DeadHandler;  // listeners come from the scene data
};

}  // namespace game
