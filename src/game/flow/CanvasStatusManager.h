// The screen machine: four screen states, all companions on its own object. A transition first
// changes state (so listeners of the exit and create events still see the old screen), then hides
// all four screen roots and shows the target one. It starts on the in-game screen and, unlike the
// game-flow machine, never registers with the frame dispatcher: screen states only react on entry
// and exit.
#pragma once

#include "game/flow/StatusManager.h"

namespace game {

class CanvasStatusManager : public StatusManager {
  public:
    static void bind(platform::KindBuilder<CanvasStatusManager>& k);

    // Screen roots, set in scene data; the transitions expect all four.
    platform::Ref<platform::Object> GameCanvas;
    platform::Ref<platform::Object> WinCanvas;
    platform::Ref<platform::Object> LoseCanvas;
    platform::Ref<platform::Object> PauseCanvas;

    void ToGameCanvas();
    void ToWinCanvas();
    void ToLoseCanvas();
    void ToPauseCanvas();

  protected:
    // Replaces the base step (no registration): only shows the in-game screen.
    void onFirstActive() override;

  private:
    template <class S>
    void show(const platform::Ref<platform::Object>& root) {
        ChangeStatus(platform::Ref<EventableStatus>(getComponent<S>()));
        CloseAllCanvas();
        root->setActive(true);
    }
    void CloseAllCanvas();
};

}  // namespace game
