// The host's class path and method names, and the shared constants of the economy. The stand-alone
// configuration (no host application; the emulator answers) is chosen when the game starts:
// embeddedInJava() is EMBEDDED_IN_JAVA unless the front end or a test overrides it for that game.
#pragma once

#include "platform/core/Context.h"

#include <cstdint>
#include <optional>

namespace game {

class Parameters {
  public:
    static constexpr const char* ACTIVITY_PATH = "app.quenby.game.sdk.MainPageV4Activity";
    static constexpr const char* FUNC_GET_ACTIVITY = "getmForOrvoActitviy";
    static constexpr const char* FUNC_SHOW_INTERSTITIAL = "showInterstitialAd";
    static constexpr const char* FUNC_ASK_FOR_COIN = "earnEntryFromReward";
    static constexpr const char* FUNC_SHOW_REWARDED_VIDEO = "showRewardedVideo";
    static constexpr bool EMBEDDED_IN_JAVA = true;
    static constexpr const char* FUNC_SHOW_REWARDED_VIDEO_WITH_TYPE = "showRewardedVideoWithType";
    static constexpr int32_t MAX_LIFE = 20;       // the emulator's life maximum
    static constexpr int32_t RECOVER_TIME = 180;  // seconds; the emulator's refill time
    static constexpr const char* FUNC_SPEND_HP = "spendHP";
    static constexpr const char* FUNC_EARN_HP = "earnHP";  // part of the host's interface; unused
    // Host methods a host may lack: asked until the host turns out not to have them.
    static constexpr const char* FUNC_RUN_ENDED = "runEnded";  // "ROWS,COINS" of the run just over
    static constexpr const char* FUNC_VIBRATE = "vibrate";     // a short buzz, its length in ms

    // The configuration in use.
    static bool embeddedInJava(const platform::Context& game) {
        return override_.in(game).value_or(EMBEDDED_IN_JAVA);
    }
    // Chosen once at start (the front end's stand-alone option, tests); reset() goes back to the
    // constant.
    static void setEmbeddedInJava(const platform::Context& game, bool embedded) {
        override_.in(game) = embedded;
    }
    static void resetEmbeddedInJava(const platform::Context& game) { override_.in(game).reset(); }

  private:
    static inline platform::PerGame<std::optional<bool>> override_;  // per game
};

}  // namespace game
