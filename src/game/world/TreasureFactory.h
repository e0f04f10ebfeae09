// The chest spawner of a chunk: every chunk placed after the first of a chain creates a chest at
// the spawner, alternating between the catalogue's two chest templates along the chain. The
// chest is a root object of its own and stays put when the chunk moves on.
#pragma once

#include "platform/core/Component.h"

namespace game {

class TreasureFactory final : public platform::Component {
  public:
    static void bind(platform::KindBuilder<TreasureFactory>& k);

    void Init();
    void Spawn();
    void disspawn();
};

}  // namespace game
