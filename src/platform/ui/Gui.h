// Gui: the immediate-mode overlay. Once per drawn frame the front end calls drawFrame(), which
// forgets the labels of the last pass and calls onGui() of every started component whose object
// is active in the hierarchy, in scene order; a component draws by calling label() from there.
// The labels stay readable (for the renderer, tests and the simulator) until the next pass.
//
// Rectangles are in screen pixels with the origin at the top-left corner and y growing downward,
// the usual convention of immediate-mode overlays.
//
//     void Overlay::onGui() {
//         auto& gui = scene().service<platform::Gui>();
//         gui.label({0, 0, 300, 40}, "hello", platform::GuiStyle{.fontSize = 40});
//     }
#pragma once

#include "platform/core/Scene.h"
#include "platform/ui/UiTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct GuiRect {
    float x = 0.f;  // pixels from the left edge
    float y = 0.f;  // pixels from the top edge
    float width = 0.f;
    float height = 0.f;
    bool operator==(const GuiRect&) const = default;
};

struct GuiStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    int32_t fontSize = 0;  // 0: the renderer's default size
    Color textColor = Color::white();
    bool operator==(const GuiStyle&) const = default;
};

struct GuiLabel {
    GuiRect rect;
    std::string text;
    GuiStyle style;
};

class Gui : public SceneService {
  public:
    explicit Gui(Scene& scene) : scene_(scene) {}
    unsigned stages() const override { return 0; }

    // One immediate-mode pass. A failing onGui is logged and the pass goes on with the next one.
    void drawFrame();
    // Draws a label in this pass (outside a pass it is added to the last one's labels).
    void label(const GuiRect& rect, std::string_view text, const GuiStyle& style = {});

    const std::vector<GuiLabel>& labels() const { return labels_; }
    // Frame count of the scene at the last pass, or -1 before the first.
    long long lastPassFrame() const { return lastPassFrame_; }

  private:
    Scene& scene_;
    std::vector<GuiLabel> labels_;
    std::vector<Ref<Component>> drawList_;  // reused from pass to pass
    long long lastPassFrame_ = -1;
};

}  // namespace platform
