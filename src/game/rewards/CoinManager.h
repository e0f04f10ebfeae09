// CoinManager: owns the coin panel and the entries total the host last sent. The host's
// "setEntries" only stores the total; the panel is redrawn when the component first becomes
// active, when a coin fly-in lands and on the host's "updateEntryUI".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"
#include "platform/ui/Text.h"

namespace game {

class CoinManager : public platform::Component {
  public:
    static void bind(platform::KindBuilder<CoinManager>& k);

    static inline platform::PerGame<platform::Ref<CoinManager>> instance;  // per game
    static platform::Ref<CoinManager> Instance(const platform::Context& game) { return instance.in(game); }

    platform::Ref<platform::Text> txNumCoin;  // the panel's number
    int32_t numCoin = 0;                      // the entries total as last sent by the host

    // Asks the host to credit n coins ("earnEntryFromReward").
    void askForCoinFromServer(int32_t n);
    // The panel shows numCoin.
    void updateCoinPanel();
    // Stores n without redrawing.
    void setNumCoin(int32_t n) { numCoin = n; }

    void onCreate() override;
    void onFirstActive() override;
};

}  // namespace game
