// PlayerCollision: a marker component on the player's root object, with no fields or operations;
// the player template carries it.
#pragma once

#include "platform/core/Component.h"

namespace game {

class PlayerCollision : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerCollision>& k) { k.name("PlayerCollision"); }
};

}  // namespace game
