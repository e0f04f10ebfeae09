/*
 * Maps one named operation to each state type; changeTo finds that state on this object and hands
 * it to ChangeStatus. No operation checks the current state, so any state can follow any other and
 * the order of a run is up to the callers.
 */
#include "game/flow/GameStatusManager.h"

#include "game/flow/InitStatus.h"

namespace game {

void GameStatusManager::bind(platform::KindBuilder<GameStatusManager>& k) {
    k.name("GameStatusManager").base<StatusManager>();
    // A state missing from this object would be looked up as absent, leaving the machine with no
    // current state.
    k.companion<InitStatus>()
        .companion<ReadyStatus>()
        .companion<RoundStatus>()
        .companion<PlayerStatus>()
        .companion<EnemyStatus>()
        .companion<WinStatus>()
        .companion<LoseStatus>();
    k.op<&GameStatusManager::ToInitStatus>("ToInitStatus");
    // InitStatus schedules this operation by its name, so the string must stay the same in both
    // places.
    k.op<&GameStatusManager::ToReadyStatus>("ToReadyStatus");
    k.op<&GameStatusManager::ToRoundStatus>("ToRoundStatus");
    k.op<&GameStatusManager::ToPlayerStatus>("ToPlayerStatus");
    k.op<&GameStatusManager::ToEnemyStatus>("ToEnemyStatus");
    k.op<&GameStatusManager::ToWinStatus>("ToWinStatus");
    k.op<&GameStatusManager::ToLoseStatus>("ToLoseStatus");
}

void GameStatusManager::onFirstActive() {
    // Registers the per-frame call before the first state is entered.
    StatusManager::onFirstActive();
    ToInitStatus();
}

void GameStatusManager::ToInitStatus() {
    changeTo<InitStatus>();
}
void GameStatusManager::ToReadyStatus() {
    changeTo<ReadyStatus>();
}
void GameStatusManager::ToRoundStatus() {
    changeTo<RoundStatus>();
}
void GameStatusManager::ToPlayerStatus() {
    changeTo<PlayerStatus>();
}
void GameStatusManager::ToEnemyStatus() {
    changeTo<EnemyStatus>();
}
void GameStatusManager::ToWinStatus() {
    changeTo<WinStatus>();
}
void GameStatusManager::ToLoseStatus() {
    changeTo<LoseStatus>();
}

}  // namespace game
