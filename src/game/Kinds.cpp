#include "game/Kinds.h"

namespace game {

void registerGameKinds() {
    registerCoreKinds();
    registerFlowKinds();
    registerWorldKinds();
    registerPlayerKinds();
    registerRewardsKinds();
    registerAudioKinds();
    registerEconomyKinds();
    registerPresentationKinds();
}

}  // namespace game
