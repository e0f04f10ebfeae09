// The title's entrance and exit animations, on the animator of its own object. After the first
// restart of the app the entrance no longer animates: it jumps to the end of "TittleIn".
#pragma once

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"

namespace game {

class TittleAni : public platform::Component {
  public:
    static void bind(platform::KindBuilder<TittleAni>& k);

    static constexpr float kInitDelay = 0.01f;  // seconds

    // Schedules InitAni after a short delay (a named call of this component).
    void DelayInitAni();
    // Plays "TittleIn" on layer 0: from its start on the first run, at its end once a restart
    // has been recorded.
    void InitAni();
    // Restores normal speed and plays "TittleOut" from its start.
    void TittleOut();

    void onFirstActive() override;

  private:
    platform::Ref<platform::Animator> animator;
};

}  // namespace game
