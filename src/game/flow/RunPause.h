// The game's own pause of a run: the pause button in the run's screen, the P key (and the
// gamepad's Start, which the window sends as P) or the front end (a page hidden, a window that
// loses focus) ask for it. While it holds, the world stands still exactly where it was — runners,
// player, camera, the run's named calls and animations, coin fly-ins — through the scene's world
// pause, and scene data shows the pause screen (OnPause) and the run's screen again (OnResume).
// Quitting from the pause ends the run and goes back to the title (OnQuit, scene data). This
// pause is neither the reward cover's input pause nor the host's pause flag.
#pragma once

#include "game/flow/GameStatusManager.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class RunPause : public platform::Component {
  public:
    static void bind(platform::KindBuilder<RunPause>& k);

    platform::Ref<GameStatusManager> gameStatusManager;  // set in scene data
    platform::Event OnPause;                             // after the world stopped
    platform::Event OnResume;                            // before the world goes on
    platform::Event OnQuit;                              // after OnResume, when the run is given up

    // Pauses a run in play (the game flow in its player state); anything else is refused.
    void Pause();
    void Resume();
    void TogglePause();
    // Resumes and gives the run up; only while paused.
    void QuitToTitle();
    bool isPaused() const { return paused_; }

    void onFirstActive() override;
    void onDestroy() override;

  private:
    bool paused_ = false;
};

}  // namespace game
