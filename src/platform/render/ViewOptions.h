// ViewOptions: how the player wants the world drawn, a scene service the game's settings set and
// the renderer reads once per drawn frame: which palette the looks take their colours from, and
// reduced motion (no trot of the runners, no pop as things appear). A scene that never made it
// is drawn with the defaults.
#pragma once

#include "platform/core/Scene.h"

namespace platform {

class ViewOptions : public SceneService {
  public:
    enum class PaletteChoice { Standard, ColourSafe };

    explicit ViewOptions(Scene&) {}
    unsigned stages() const override { return 0; }

    PaletteChoice palette = PaletteChoice::Standard;
    bool reducedMotion = false;
};

}  // namespace platform
