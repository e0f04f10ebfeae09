// The placing point of the chunk chain: the chain moves it to where the next chunk belongs, and
// it takes that chunk from the pool at its own position and has the chunk set itself up.
#pragma once

#include "platform/core/Component.h"

namespace game {

class mapFactory : public platform::Component {
  public:
    static void bind(platform::KindBuilder<mapFactory>& k);

    // The placed chunk; absent when the pool has no such entry or the chunk's set-up failed
    // (the reason is logged where it happened).
    platform::Ref<platform::Object> Spawn(int32_t Index);
};

}  // namespace game
