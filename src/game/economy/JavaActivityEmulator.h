// Stands in for the host application when the game runs stand-alone: keeps its own entries and
// lives, answers coin requests after a server delay, refills its lives on its own clock, and
// reports back by calling the message receiver's operations directly with the texts the host
// would send. It shows no advert and no video. When first active in the stand-alone
// configuration it tells the game its life count, as a host does at start; with the host present
// it sends nothing at all.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

class OrvoFunctionCaller;

class JavaActivityEmulator : public platform::Component {
  public:
    // It plays the host, which goes on while the run is paused.
    JavaActivityEmulator() { useFrameStepWhilePaused(); }
    static void bind(platform::KindBuilder<JavaActivityEmulator>& k);

    static inline platform::PerGame<platform::Ref<JavaActivityEmulator>> instance;  // per game
    static platform::Ref<JavaActivityEmulator> Instance(const platform::Context& game) {
        return instance.in(game);
    }

    int32_t numCoin = 0;
    int32_t numHp = 0;
    float recoverTime = 0.f;   // seconds until the next life arrives
    float serverDelay = 0.5f;  // seconds before a coin request is answered

    void askForCoins(int32_t i);
    void showAdIfNecessary();
    void useOneHp();
    void showRewardedVideo();
    void showRewardedVideoWithType(int32_t type);
    void queryCoinWithDelay(int32_t i, float time);
    void rewardedVideoCallback(int32_t type);

    void onCreate() override;
    void onFirstActive() override;
    void onFrame() override;

  private:
    void refillAll();
    // Tells the bridge's observers of an answer and gives the receiver it goes to.
    OrvoFunctionCaller& announce(const char* name, std::string_view arg);
    // Calls the receiver's operation directly, after telling the bridge's observers.
    void answer(const char* name, void (OrvoFunctionCaller::*op)(std::string), std::string arg);
    void answer(const char* name, void (OrvoFunctionCaller::*op)());
};

}  // namespace game
