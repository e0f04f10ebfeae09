// The game-flow machine: seven states, all companions on its own object. It starts in InitStatus
// when it first becomes active and executes its current state every frame; every other change is
// made by a caller (scene data listeners, the restart, the init state's delayed call).
#pragma once

#include "game/flow/StatusManager.h"

namespace game {

class GameStatusManager : public StatusManager {
  public:
    static void bind(platform::KindBuilder<GameStatusManager>& k);

    void ToInitStatus();
    void ToReadyStatus();
    void ToRoundStatus();
    void ToPlayerStatus();
    void ToEnemyStatus();
    void ToWinStatus();
    void ToLoseStatus();

  protected:
    void onFirstActive() override;

  private:
    template <class S>
    void changeTo() {
        ChangeStatus(platform::Ref<EventableStatus>(getComponent<S>()));
    }
};

}  // namespace game
