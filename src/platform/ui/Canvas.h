// Canvas: the root of a user-interface tree. Its rectangle is the screen divided by scaleFactor
// (so one canvas unit is scaleFactor pixels); canvases draw in sortingOrder, lowest first, and a
// canvas's children draw in child order, later ones on top.
#pragma once

#include "platform/core/Component.h"

namespace platform {

class Canvas : public Component {
  public:
    static void bind(KindBuilder<Canvas>& k) {
        k.name("Canvas");
        k.field<&Canvas::sortingOrder>("sortingOrder");
        k.field<&Canvas::scaleFactor>("scaleFactor");
    }

    int32_t sortingOrder = 0;
    float scaleFactor = 1.f;
};

}  // namespace platform
