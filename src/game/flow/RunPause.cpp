#include "game/flow/RunPause.h"

#include "game/flow/GameStates.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"

namespace game {

void RunPause::bind(platform::KindBuilder<RunPause>& k) {
    k.name("RunPause");
    k.field<&RunPause::gameStatusManager>("gameStatusManager");
    k.field<&RunPause::OnPause>("OnPause");
    k.field<&RunPause::OnResume>("OnResume");
    k.field<&RunPause::OnQuit>("OnQuit");
    k.op<&RunPause::Pause>("Pause");
    k.op<&RunPause::Resume>("Resume");
    k.op<&RunPause::TogglePause>("TogglePause");
    k.op<&RunPause::QuitToTitle>("QuitToTitle");
}

void RunPause::Pause() {
    if (paused_ || !gameStatusManager) return;
    // Only a run in play: on the title, on the lose screen or while dying there is nothing to hold.
    if (!dynamic_cast<PlayerStatus*>(gameStatusManager->CurrentState())) return;
    paused_ = true;
    scene().setWorldPaused(true);
    scene().log("Paused");
    OnPause.raise();
}

void RunPause::Resume() {
    if (!paused_) return;
    paused_ = false;
    OnResume.raise();
    scene().setWorldPaused(false);
    scene().log("Resumed");
}

void RunPause::TogglePause() {
    if (paused_)
        Resume();
    else
        Pause();
}

void RunPause::QuitToTitle() {
    if (!paused_) return;
    Resume();
    OnQuit.raise();
}

namespace {

// The P key, read in the frame's input stage right after the keys of the frame are known, like a
// button press: the frame in which it is pressed is already a frame of the pause (or of play),
// so a pause by key holds the world between two whole frames.
class PauseKey final : public platform::SceneService {
  public:
    explicit PauseKey(platform::Scene& scene) : input_(scene.service<platform::Input>()) {}
    unsigned stages() const override { return platform::stageBit(platform::FrameStage::Input); }
    void runStage(platform::FrameStage) override {
        if (target && input_.keyDown("p")) target->TogglePause();
    }
    platform::Ref<RunPause> target;

  private:
    platform::Input& input_;
};

}  // namespace

void RunPause::onFirstActive() {
    scene().service<PauseKey>().target = platform::Ref<RunPause>(this);
}

void RunPause::onDestroy() {
    if (paused_) scene().setWorldPaused(false);
}

}  // namespace game
