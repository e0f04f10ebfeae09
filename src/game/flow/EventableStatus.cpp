/*
 * Fixes the order of hook and event for every state; the methods are final, so a state can fill in
 * its hook but cannot skip the event.
 */
#include "game/flow/EventableStatus.h"

namespace game {

void EventableStatus::bind(platform::KindBuilder<EventableStatus>& k) {
    k.name("EventableStatus");
    k.field<&EventableStatus::OnCreateEvent>("OnCreateEvent");
    k.field<&EventableStatus::OnExecuteEvent>("OnExecuteEvent");
    k.field<&EventableStatus::OnExitEvent>("OnExitEvent");
}

void EventableStatus::OnCreate() {
    // Running the hook first means listeners find the state's own work done.
    ExtraCreate();
    OnCreateEvent.raise();
}

void EventableStatus::OnExecute() {
    ExtraExecute();
    OnExecuteEvent.raise();
}

void EventableStatus::OnExit() {
    ExtraExit();
    OnExitEvent.raise();
}

}  // namespace game
