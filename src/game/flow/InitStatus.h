// The init state of the game-flow machine. Its operations are for scene data to bind to its
// create event: the clean-up that starts a run (the old player, every runner, every chest) and
// the delayed move on to the ready state.
#pragma once

#include "game/flow/GameStates.h"

namespace game {

class InitStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<InitStatus>& k);

    // Schedules ToReadyStatus of the machine on this object after 0.22 s. The call belongs to the
    // machine, so it runs even if the machine is sent back to this state in the meantime.
    void DelayToReadyScene();
    // Destroys the current player object; the reference is left to read as absent.
    void DestroyPlayer();
    void DestroyAllCar();
    void DestroyAllTreasure();

    static constexpr float kReadyDelay = 0.22f;  // seconds

  private:
    void destroyAllTagged(std::string_view tag);
};

}  // namespace game
