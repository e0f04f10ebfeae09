// HostRequests: the face of the host bridge (JavaActivity, in economy/) that the folders below the
// economy use to ask the host application for something, such as the coin panel asking for an
// award to be credited. The bridge derives from it and is its one implementation, so a request is
// a direct call of the bridge's own operation, without those folders reaching up into the economy.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"

#include <cstdint>

namespace game {

class HostRequests : public platform::Component {
  public:
    // The adopted host bridge of the running game, or absent.
    static platform::Ref<HostRequests> Instance(const platform::Context& game) { return bridge_.in(game); }

    virtual void showAdIfNecessary() = 0;
    virtual void askForCoin(int32_t num) = 0;
    virtual void useOneHp() = 0;
    virtual void showRewardedVideo() = 0;
    virtual void showRewardedVideoWithType(int32_t type) = 0;
    // A short vibration of the device (the player may have switched haptics off).
    virtual void vibrate(int32_t /*milliseconds*/) {}

  protected:
    // Set by the bridge's creation step when it adopts itself.
    static inline platform::PerGame<platform::Ref<HostRequests>> bridge_;  // per game
};

}  // namespace game
