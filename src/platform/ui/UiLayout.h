// UiLayout: the scene service that lists every live ScreenAnchor and applies them. It runs at the
// start of each frame's input stage (and the touch hit test asks for it first, whichever service
// came first), so a screen resized between frames is laid out before touches meet buttons and
// before the frame is drawn. Applying is cheap and changes nothing while the screen stays as it
// was: one small computation per anchored element.
#pragma once

#include "platform/core/Scene.h"

#include <vector>

namespace platform {

class ScreenAnchor;

class UiLayout : public SceneService {
  public:
    explicit UiLayout(Scene&) {}
    ~UiLayout() override;
    UiLayout(const UiLayout&) = delete;
    UiLayout& operator=(const UiLayout&) = delete;

    void runStage(FrameStage stage) override;
    unsigned stages() const override { return stageBit(FrameStage::Input); }

    void add(ScreenAnchor& anchor);
    void remove(ScreenAnchor& anchor);
    // Brings every anchored element to its place on the screen as it is now.
    void apply();

  private:
    std::vector<ScreenAnchor*> anchors_;
};

// Applies the scene's screen anchors now, if it has any (a front end about to report or draw the
// layout after a resize that no frame has seen yet).
void applyScreenLayout(Scene& scene);

}  // namespace platform
