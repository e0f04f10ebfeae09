// A removal hook for scene data: DisSpawn destroys this component's object with its children.
#pragma once

#include "platform/core/Component.h"

namespace game {

class destoryer : public platform::Component {
  public:
    static void bind(platform::KindBuilder<destoryer>& k);

    void DisSpawn();
};

}  // namespace game
