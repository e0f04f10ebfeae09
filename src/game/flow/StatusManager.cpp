/*
 * Runs state changes synchronously and forwards frames to the current state.
 */
#include "game/flow/StatusManager.h"

#include "game/core/globalUpdateManager.h"

namespace game {

void StatusManager::bind(platform::KindBuilder<StatusManager>& k) {
    k.name("StatusManager");
}

void StatusManager::ChangeStatus(platform::Ref<EventableStatus> newStatus) {
    if (_CurrentState) _CurrentState->OnExit();
    // Set between exit and create, so exit listeners still read the old state and create listeners
    // the new one.
    _CurrentState = newStatus;
    if (newStatus) newStatus->OnCreate();
}

void StatusManager::onFirstActive() {
    globalUpdateManager::registerUpdate<&StatusManager::ToUpdate>(this);
}

// Also runs for a derived machine that never registered.
void StatusManager::onDestroy() {
    globalUpdateManager::unregisterUpdate<&StatusManager::ToUpdate>(this);
}

void StatusManager::ToUpdate() {
    if (_CurrentState) _CurrentState->OnExecute();
}

}  // namespace game
