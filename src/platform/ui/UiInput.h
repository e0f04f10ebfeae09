// UiInput: the user interface's share of each frame's touches. Right after the Input service has
// read the frame's touches, every finger that went down on a button and lifts on that same button
// clicks it (Button::press), as players expect of buttons on a touch screen; a finger that slides
// off first clicks nothing. The touch that clicked is claimed (Input::claimTouch): it reads as
// cancelled for the rest of the frame, so it does not also count as a gesture of the game.
//
// Front ends switch touch-pressing on by creating the service: scene.service<UiInput>().
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiTree.h"

#include <vector>

namespace platform {

class Input;

class UiInput : public SceneService {
  public:
    explicit UiInput(Scene& scene);

    void runStage(FrameStage stage) override;
    unsigned stages() const override { return stageBit(FrameStage::Input); }

    // Clicks made by touches so far.
    long long clicks() const { return clicks_; }

  private:
    static constexpr size_t kFingers = 10;  // fingers held at once before the list grows
    struct Held {
        int fingerId;
        Ref<Button> button;  // absent: the finger went down on no button
    };

    Scene& scene_;
    Input& input_;
    UiTree tree_;
    std::vector<Held> held_;
    long long clicks_ = 0;
};

}  // namespace platform
