/*
 * Three separate operations let scene data record the restart and schedule the reload
 * independently.
 */
#include "game/flow/RestartButton.h"

#include "game/core/SharedData.h"
#include "game/economy/GameSystemExample.h"

namespace game {

void RestartButton::bind(platform::KindBuilder<RestartButton>& k) {
    k.name("RestartButton");
    k.field<&RestartButton::gameStatusManager>("gameStatusManager");
    k.op<&RestartButton::RecordRestart>("RecordRestart");
    k.op<&RestartButton::ReScene>("ReScene");
    k.op<&RestartButton::Load>("Load");
}

void RestartButton::RecordRestart() {
    GlobalVar::instance()->IsRestart = true;
}

void RestartButton::ReScene() {
    // Finds Load by its bound name, so the two strings must match.
    invoke("Load", kReloadDelay);
}

void RestartButton::Load() {
    // The init state is entered before the life check is shown.
    gameStatusManager->ToInitStatus();
    GameSystemExample::Instance()->ShowCheckLifeBtn(true);
}

}  // namespace game
