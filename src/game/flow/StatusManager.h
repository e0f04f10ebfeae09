// The generic state machine both status machines are built from. It holds one current state (a
// component on its own scene object), changes state on request, and, once registered with the
// frame dispatcher, executes the current state every frame. It never changes state by itself.
#pragma once

#include "game/flow/EventableStatus.h"

namespace game {

class StatusManager : public platform::Component {
  public:
    static void bind(platform::KindBuilder<StatusManager>& k);

    // Leaves the current state (its exit hook, then its exit event), then enters `newStatus` (its
    // create hook, then its create event). Changing to the current state leaves and re-enters it;
    // changing to an absent state leaves the machine without one.
    void ChangeStatus(platform::Ref<EventableStatus> newStatus);
    // Absent before the first change, or once the state's object is gone.
    EventableStatus* CurrentState() const { return _CurrentState.get(); }

  protected:
    StatusManager() = default;  // a base only: scene data cannot create a bare machine

    // Registers the per-frame execute with the frame dispatcher.
    void onFirstActive() override;
    void onDestroy() override;

    platform::Ref<EventableStatus> _CurrentState;

  private:
    void ToUpdate();
};

}  // namespace game
