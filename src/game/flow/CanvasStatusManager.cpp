/*
 * Pairs each screen state with its root object and leaves the transition itself to show. The pairs
 * exist only in the four short operations below, so a new screen needs a state, a root, an
 * operation and a line in CloseAllCanvas.
 */
#include "game/flow/CanvasStatusManager.h"

#include "game/flow/GameStates.h"

namespace game {

void CanvasStatusManager::bind(platform::KindBuilder<CanvasStatusManager>& k) {
    k.name("CanvasStatusManager").base<StatusManager>();
    // show looks its state up on this object by type, so each state it uses has to be a companion.
    k.companion<GameCanvasStatus>()
        .companion<WinCanvasStatus>()
        .companion<LoseCanvasStatus>()
        .companion<PauseCanvasStatus>();
    k.field<&CanvasStatusManager::GameCanvas>("GameCanvas");
    k.field<&CanvasStatusManager::WinCanvas>("WinCanvas");
    k.field<&CanvasStatusManager::LoseCanvas>("LoseCanvas");
    k.field<&CanvasStatusManager::PauseCanvas>("PauseCanvas");
    k.op<&CanvasStatusManager::ToGameCanvas>("ToGameCanvas");
    k.op<&CanvasStatusManager::ToWinCanvas>("ToWinCanvas");
    k.op<&CanvasStatusManager::ToLoseCanvas>("ToLoseCanvas");
    k.op<&CanvasStatusManager::ToPauseCanvas>("ToPauseCanvas");
}

void CanvasStatusManager::onFirstActive() {
    ToGameCanvas();
}

void CanvasStatusManager::ToGameCanvas() {
    show<GameCanvasStatus>(GameCanvas);
}
void CanvasStatusManager::ToWinCanvas() {
    show<WinCanvasStatus>(WinCanvas);
}
void CanvasStatusManager::ToLoseCanvas() {
    show<LoseCanvasStatus>(LoseCanvas);
}
void CanvasStatusManager::ToPauseCanvas() {
    show<PauseCanvasStatus>(PauseCanvas);
}

// Includes the root about to be shown, so showing the current screen again turns it off and on.
void CanvasStatusManager::CloseAllCanvas() {
    GameCanvas->setActive(false);
    WinCanvas->setActive(false);
    LoseCanvas->setActive(false);
    PauseCanvas->setActive(false);
}

}  // namespace game
