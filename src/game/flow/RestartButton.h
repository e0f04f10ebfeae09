// The restart of a run, bound in scene data to the lose screen's retry button: records that a
// restart happened, and after 1.1 s returns the game flow to its init state and shows the life
// check again (which also blocks touch until the player may start).
#pragma once

#include "game/flow/GameStatusManager.h"
#include "platform/core/Component.h"

namespace game {

class RestartButton : public platform::Component {
  public:
    static void bind(platform::KindBuilder<RestartButton>& k);

    static constexpr float kReloadDelay = 1.1f;  // seconds the end of a run stays on screen

    platform::Ref<GameStatusManager> gameStatusManager;  // set in scene data

    void RecordRestart();
    // Schedules Load after the delay (a named call of this component); each call schedules one.
    void ReScene();
    void Load();
    // The press shows at once, and a second one counts for nothing: the button turns grey, says
    // the run is on its way and stops taking presses, until ShowReady (the next lose screen).
    void ShowPressed();
    void ShowReady();
};

}  // namespace game
