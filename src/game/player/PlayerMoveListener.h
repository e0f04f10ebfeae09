// PlayerMoveListener: keeps the far record (VarDataBase::HowFar, the furthest whole x the player
// has reached in this run) and announces it on every refresh. The camera follows the record.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class PlayerMoveListener : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerMoveListener>& k);

    // Raises the record as a float every time, changed or not.
    void RefreshFarRecord();

  private:
    platform::IntEvent OnFarValueChangedHandler;
};

}  // namespace game
