/*
 * Fills the engine's kind registry in one call: the platform's own kinds first, then the list of
 * each game folder, so a caller needs only registerGameKinds().
 */
#include "game/Kinds.h"

#include "platform/Kinds.h"

namespace game {

void registerGameKinds() {
    platform::registerPlatformKinds();
    registerCoreKinds();
    registerFlowKinds();
    registerWorldKinds();
    registerPlayerKinds();
    registerRewardsKinds();
    registerAudioKinds();
    registerEconomyKinds();
    registerPresentationKinds();
    registerAssetKinds();
    registerPlayerInputKinds();
    registerCoinKinds();
    registerGameSystemKinds();
    registerDiagnosticsKinds();
}

}  // namespace game
