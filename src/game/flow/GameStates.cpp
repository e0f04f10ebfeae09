/*
 * Gives ten states their kind names, which scene data uses, and ties each to EventableStatus. The
 * binds add no fields or operations of their own, so the states differ here only by name and by
 * PlayerStatus's entry hook.
 */
#include "game/flow/GameStates.h"

#include "platform/core/Scene.h"
#include "platform/log/Log.h"

namespace game {

// QuietStatus is no kind of its own: each state names EventableStatus as its base kind, so scene
// data sees the three events on every state.
void ReadyStatus::bind(platform::KindBuilder<ReadyStatus>& k) {
    k.name("ReadyStatus").base<EventableStatus>();
}
void RoundStatus::bind(platform::KindBuilder<RoundStatus>& k) {
    k.name("RoundStatus").base<EventableStatus>();
}
void PlayerStatus::bind(platform::KindBuilder<PlayerStatus>& k) {
    k.name("PlayerStatus").base<EventableStatus>();
}
void EnemyStatus::bind(platform::KindBuilder<EnemyStatus>& k) {
    k.name("EnemyStatus").base<EventableStatus>();
}
void WinStatus::bind(platform::KindBuilder<WinStatus>& k) {
    k.name("WinStatus").base<EventableStatus>();
}
void LoseStatus::bind(platform::KindBuilder<LoseStatus>& k) {
    k.name("LoseStatus").base<EventableStatus>();
}
// This and the next three are the screen states. CanvasStatusManager looks them up by type on its
// own object, so they must sit beside it there.
void GameCanvasStatus::bind(platform::KindBuilder<GameCanvasStatus>& k) {
    k.name("GameCanvasStatus").base<EventableStatus>();
}
void WinCanvasStatus::bind(platform::KindBuilder<WinCanvasStatus>& k) {
    k.name("WinCanvasStatus").base<EventableStatus>();
}
void LoseCanvasStatus::bind(platform::KindBuilder<LoseCanvasStatus>& k) {
    k.name("LoseCanvasStatus").base<EventableStatus>();
}
void PauseCanvasStatus::bind(platform::KindBuilder<PauseCanvasStatus>& k) {
    k.name("PauseCanvasStatus").base<EventableStatus>();
}

// EventableStatus runs this hook before raising OnCreateEvent, so the log line comes ahead of
// anything the listeners log.
void PlayerStatus::ExtraCreate() {
    scene().log("Enter Player Status");
}

}  // namespace game
