// Canvas: the root of a user-interface tree. Its rectangle is the screen divided by its scale (so
// one canvas unit is `scale()` pixels); canvases draw in sortingOrder, lowest first, and a
// canvas's children draw in child order, later ones on top.
//
// The scale is scaleFactor, unless referenceResolution is set: then the canvas scales with the
// screen so that a layout made for that size fits the screen whole (the smaller of the two
// ratios), and the layout follows any window size or pixel density.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

class UiCanvases;

class Canvas final : public Component {
  public:
    ~Canvas() override;

    static void bind(KindBuilder<Canvas>& k) {
        k.name("Canvas");
        k.field<&Canvas::sortingOrder>("sortingOrder");
        k.field<&Canvas::scaleFactor>("scaleFactor");
        k.field<&Canvas::referenceResolution>("referenceResolution");
    }

    int32_t sortingOrder = 0;
    float scaleFactor = 1.f;
    Vec2 referenceResolution{0.f, 0.f};  // canvas units; (0, 0): scaleFactor applies

    // Pixels per canvas unit on the current screen; always positive.
    float scale() const;

    void onCreate() override;
    void onDestroy() override;

  private:
    friend class UiCanvases;
    UiCanvases* registry_ = nullptr;  // set while listed
    size_t slot_ = 0;                 // index in the registry's list
};

}  // namespace platform
