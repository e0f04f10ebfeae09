/*
 * Keeps opening and paying out apart: OpenTreasure() raises an event, and what is wired to that
 * event leads to PassCoinToPlayer().
 */
#include "game/rewards/TreasureMovement.h"

#include "game/core/GameSystem.h"
#include "game/core/HostRequests.h"
#include "game/rewards/TreasureCollision.h"
#include "platform/core/Scene.h"

namespace game {

void TreasureMovement::bind(platform::KindBuilder<TreasureMovement>& k) {
    k.name("TreasureMovement");
    k.field<&TreasureMovement::IsBig>("IsBig");
    k.field<&TreasureMovement::Opened>("Opened");
    k.field<&TreasureMovement::OpenTreasureHandler>("OpenTreasureHandler");
    k.op<&TreasureMovement::OpenTreasure>("OpenTreasure");
    k.op<&TreasureMovement::PassCoinToPlayer>("PassCoinToPlayer");
}

void TreasureMovement::onFirstActive() {
    treasureCollision = getComponent<TreasureCollision>();
}

void TreasureMovement::OpenTreasure() {
    if (Opened) return;
    // Set before the event is raised, so a listener that calls back into OpenTreasure stops at the
    // guard.
    Opened = true;
    // The buzz is optional: without a host instance the chest still opens.
    if (auto host = HostRequests::Instance(scene())) host->vibrate(kOpenBuzzMs);
    OpenTreasureHandler.raise();
}

void TreasureMovement::PassCoinToPlayer() {
    auto system = GameSystem::Instance(scene());
    if (!IsBig) {
        system->GiveCoin();
        return;
    }
    system->ShowRewardCover();
    // Only a big chest is recorded here; a small one has returned above and leaves BigTreasureBox
    // untouched.
    system->BigTreasureBox = &object();
}

}  // namespace game
