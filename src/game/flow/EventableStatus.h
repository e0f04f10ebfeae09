// The base of every state of the status machines: each moment runs the state's own hook first
// and then raises the matching event, whose listeners come from scene data. Almost all of the
// game's reaction to a state change lives in those listeners.
#pragma once

#include "game/flow/IStatus.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class EventableStatus : public platform::Component, public IStatus {
  public:
    static void bind(platform::KindBuilder<EventableStatus>& k);

    platform::Event OnCreateEvent;
    platform::Event OnExecuteEvent;
    platform::Event OnExitEvent;

    void OnCreate() final;
    void OnExecute() final;
    void OnExit() final;

  protected:
    virtual void ExtraCreate() = 0;
    virtual void ExtraExecute() = 0;
    virtual void ExtraExit() = 0;
};

}  // namespace game
