// A chest's row check: at every hop of the player the chest compares the player's next row with
// its own, and once the player is on or past the row before it, it raises OnCollisionPlayer
// (scene data wires that to opening the chest and disarming the check). Only the row counts,
// however far to the side the player stands.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class PlayerMovement;

class TreasureCollision : public platform::Component {
  public:
    static void bind(platform::KindBuilder<TreasureCollision>& k);

    platform::Event OnCollisionPlayer;
    // The player whose hops the chest follows; replaced by any "Player" that enters the chest's
    // trigger volume.
    platform::Ref<platform::Object> Player;

    void onFirstActive() override;
    void onDestroy() override;
    void onTriggerEnter(platform::Collider& other) override;

    // Stops the row checks and removes this component; the chest itself stays.
    void DisArm();

  private:
    void CheckPlayerHasPassed();
    void stopListening();

    // The hop event the check listens to, kept so that it is always removed from that one even
    // when Player has been replaced since.
    platform::Ref<PlayerMovement> listenedTo_;
};

}  // namespace game
