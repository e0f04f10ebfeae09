// The game's requests to the host application: show an interstitial advert, credit coins, spend a
// life, play a rewarded video. Each becomes a call of the named host method on the running host
// activity, obtained once when this component first becomes active; in the stand-alone
// configuration each goes to the emulator's operation of the same role instead.
#pragma once

#include "game/core/HostRequests.h"
#include "platform/core/Context.h"
#include "platform/host/HostBackend.h"

#include <string>
#include <vector>

namespace game {

class JavaActivity : public HostRequests {
  public:
    static void bind(platform::KindBuilder<JavaActivity>& k);

    static inline platform::PerGame<platform::Ref<JavaActivity>> instance;  // per game
    static platform::Ref<JavaActivity> Instance() { return instance.get(); }

    // The running host activity; empty until setup has run (and when the host gave none: the
    // requests are then logged by the bridge and dropped).
    platform::HostHandle mActivityInstance;

    void setup();
    void showAdIfNecessary() override;
    void askForCoin(int32_t num) override;
    void useOneHp() override;
    void showRewardedVideo() override;
    void showRewardedVideoWithType(int32_t type) override;

    void onCreate() override;
    void onFirstActive() override;

  private:
    void callHost(const char* method, std::vector<std::string> args);
};

}  // namespace game
