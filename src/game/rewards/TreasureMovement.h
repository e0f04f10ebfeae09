// A chest's opening and pay-out. It opens at most once, however often its contact event fires;
// paying out (from the opening event or an event of the opening animation) awards coins at once
// for a small chest and shows the reward cover for a big one.
//
// The chest templates wire it: OnCollisionPlayer calls OpenTreasure and DisArm of
// TreasureCollision; OpenTreasureHandler calls Open of TreasureAni and of TreasureSound, and
// PassCoinToPlayer directly or from an event of the "Open" animation.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

#include <cstdint>

namespace game {

class TreasureCollision;

class TreasureMovement : public platform::Component {
  public:
    static void bind(platform::KindBuilder<TreasureMovement>& k);

    static constexpr int32_t kOpenBuzzMs = 40;  // the device's buzz as a chest opens

    bool IsBig = false;
    bool Opened = false;
    platform::Event OpenTreasureHandler;
    platform::Ref<TreasureCollision> treasureCollision;

    void onFirstActive() override;

    void OpenTreasure();
    // Pays out on every call; opening once is OpenTreasure's business.
    void PassCoinToPlayer();
};

}  // namespace game
