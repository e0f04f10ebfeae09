// A chest's opening sound.
#pragma once

#include "platform/core/Component.h"

namespace game {

class TreasureSound : public platform::Component {
  public:
    static void bind(platform::KindBuilder<TreasureSound>& k);

    void Open();
};

}  // namespace game
