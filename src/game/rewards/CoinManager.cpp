/*
 * Forwards coin requests to HostRequests and shows the stored total in the panel. Asking for coins
 * leaves numCoin as it is; a new total comes in through setNumCoin and is seen at the next
 * updateCoinPanel.
 */
#include "game/rewards/CoinManager.h"

#include "game/core/HostRequests.h"
#include "game/core/Singletons.h"
#include "platform/core/Scene.h"

#include <string>

namespace game {

void CoinManager::bind(platform::KindBuilder<CoinManager>& k) {
    k.name("CoinManager");
    k.field<&CoinManager::txNumCoin>("txNumCoin");
    k.field<&CoinManager::numCoin>("numCoin");
    k.op<&CoinManager::askForCoinFromServer>("askForCoinFromServer");
    k.op<&CoinManager::updateCoinPanel>("updateCoinPanel");
    k.op<&CoinManager::setNumCoin>("setNumCoin");
}

void CoinManager::onCreate() {
    // Instance() reads this per-game slot, so callers such as CoinGetBehavior depend on this step.
    adoptStaticInstance(instance, *this);
}

void CoinManager::onFirstActive() {
    updateCoinPanel();
}

void CoinManager::askForCoinFromServer(int32_t n) {
    HostRequests::Instance(scene())->askForCoin(n);
}

void CoinManager::updateCoinPanel() {
    txNumCoin->text = std::to_string(numCoin);
}

}  // namespace game
