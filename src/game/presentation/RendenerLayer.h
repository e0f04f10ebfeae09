// Sets the draw order of the renderer on its object, when created, to the identifier of the
// sorting layer at position LayerId of the configured list. The renderer's layer is not changed.
#pragma once

#include "platform/core/Component.h"

namespace game {

class RendenerLayer : public platform::Component {
  public:
    static void bind(platform::KindBuilder<RendenerLayer>& k);

    int32_t LayerId = 0;  // position in the list of sorting layers

    // A missing renderer or a position outside the list is logged and changes nothing.
    void onCreate() override;
};

}  // namespace game
