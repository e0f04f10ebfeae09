// The game's requests to the host application: show an interstitial advert, credit coins, spend a
// life, play a rewarded video. Each becomes a call of the named host method on the running host
// activity, obtained once when this component first becomes active; in the stand-alone
// configuration each goes to the emulator's operation of the same role instead.
#pragma once

#include "game/core/HostRequests.h"
#include "platform/core/Context.h"
#include "platform/host/HostBackend.h"

#include <string>
#include <string_view>
#include <vector>

namespace game {

class JavaActivity : public HostRequests {
  public:
    static void bind(platform::KindBuilder<JavaActivity>& k);

    static inline platform::PerGame<platform::Ref<JavaActivity>> instance;  // per game
    static platform::Ref<JavaActivity> Instance(const platform::Context& game) { return instance.in(game); }

    // The running host activity; empty until setup has run (and when the host gave none: the
    // requests are then logged by the bridge and dropped).
    platform::HostHandle mActivityInstance;

    void setup();
    void showAdIfNecessary() override;
    void askForCoin(int32_t num) override;
    void useOneHp() override;
    void showRewardedVideo() override;
    void showRewardedVideoWithType(int32_t type) override;
    // Optional host methods: a host that lacks one is asked once (the bridge says so in the log)
    // and never again. None reaches the emulator.
    void vibrate(int32_t milliseconds) override;
    // The run just ended: "runEnded" with its rows (the far record) and the coins awarded in it.
    void ReportRunEnd();
    // A run starts: its coins count from none (a pay-out that lands between runs counts for none).
    void BeginRun() { runCoins_ = 0; }
    // Death and chest buzzes, bound in scene data; off when the player switched haptics off.
    void Vibrate(int32_t milliseconds) { vibrate(milliseconds); }
    int32_t coinsThisRun() const { return runCoins_; }

    void onCreate() override;
    void onFirstActive() override;

  private:
    void callHost(const char* method, std::vector<std::string> args);
    void callOptional(const char* method, std::string_view arg, bool& absent);

    std::vector<std::string> optionalArgs_;  // one argument, its room kept: no allocation per call
    int32_t runCoins_ = 0;
    bool noRunEnded_ = false;
    bool noVibrate_ = false;
};

}  // namespace game
