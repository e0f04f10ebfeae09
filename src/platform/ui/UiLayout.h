// UiLayout: the scene service that lists every live ScreenAnchor and applies them. It runs at the
// start of each frame's input stage (and the touch hit test asks for it first, whichever service
// came first), so a screen resized between frames is laid out before touches meet buttons and
// before the frame is drawn. What an anchor asks for depends on the screen's size and safe area
// (and on scene data: its canvas's layout, its own fields), so the anchors are walked again only
// when the screen changed or an anchor came or went; every other frame costs one comparison.
#pragma once

#include "platform/core/Scene.h"
#include "platform/ui/Screen.h"

#include <vector>

namespace platform {

class ScreenAnchor;

class UiLayout : public SceneService {
  public:
    explicit UiLayout(Scene& scene) : scene_(scene) {}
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
    bool changed_ = true;  // an anchor came or went since the last walk
    // The screen the anchors were last brought to.
    int width_ = 0;
    int height_ = 0;
    Screen::Insets insets_;
    Scene& scene_;
};

// Applies the scene's screen anchors now, if it has any (a front end about to report or draw the
// layout after a resize that no frame has seen yet).
void applyScreenLayout(Scene& scene);

}  // namespace platform
