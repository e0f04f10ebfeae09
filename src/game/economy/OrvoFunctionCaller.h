// The single entry point for everything the host application tells the game. The host sends a
// named message with one text argument to the scene object that carries this component; the
// bridge delivers it on the main thread as a call of the operation of that name. Each operation
// parses its argument if it has one and updates the owner of that state: coins, language, lives,
// flags and the pending reward claim. The stand-alone emulator calls the same operations directly.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// A host integer: optional blanks around it, an optional sign, decimal digits, within 32 bits.
// Anything else ("", "250.0", "12ab", "99999999999") is 0, without an error.
int32_t parseHostInt(std::string_view text);

class OrvoFunctionCaller : public platform::Component {
  public:
    static void bind(platform::KindBuilder<OrvoFunctionCaller>& k);

    static inline platform::PerGame<platform::Ref<OrvoFunctionCaller>> instance;  // per game
    static platform::Ref<OrvoFunctionCaller> Instance(const platform::Context& game) {
        return instance.in(game);
    }

    void setEntries(std::string s);
    void updateEntryUI();
    void setCountry(std::string s);  // "JP" (exactly) selects Japanese, anything else English
    void setDoubleReward();
    void clearDoubleReward();
    void setRewardedVideo();
    void clearRewardedVideo();
    void setMaxHp(std::string s);
    void setRefillPeriod(std::string s);
    void hpNumSync(std::string s);
    void hpTimeSync(std::string s);
    void gamePause();
    void gameResume();
    void lifeRecover();
    void onRewardedVideoCompleted(std::string type);

    // Names this object as the receiver of host messages posted without a target.
    void onCreate() override;
};

}  // namespace game
