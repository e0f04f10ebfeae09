// The flags the host sets through the message receiver (an advert over the game, a rewarded video
// ready, a double-reward period), and whether the game runs without the host.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"

namespace game {

class Signals : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Signals>& k);

    static inline platform::PerGame<platform::Ref<Signals>> instance;  // per game
    static platform::Ref<Signals> Instance(const platform::Context& game) { return instance.in(game); }

    bool pause = false;          // the host shows something over the game
    bool rewardedVideo = false;  // the host has a rewarded video ready
    bool doubleReward = false;   // a double-reward period is running

    bool isPause() const { return pause; }
    bool hasRewardedVideo() const { return rewardedVideo; }
    bool isDoubleRewardPeroid() const { return doubleReward; }
    // True in the stand-alone configuration: requests then go to the emulator.
    bool isOrvoStandAlone() const;

    void setPause(bool on) { pause = on; }
    void setRewardedVideo(bool on) { rewardedVideo = on; }
    void setDoubleReward(bool on) { doubleReward = on; }

    void onCreate() override;
};

}  // namespace game
