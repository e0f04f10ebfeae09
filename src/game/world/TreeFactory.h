// A decoration spawner inside a chunk: once, when it first becomes active, it places one of its
// templates beside itself (a sibling under the same parent), so the decoration moves with the
// chunk through pooling and reuse.
#pragma once

#include "platform/core/Component.h"

#include <vector>

namespace game {

class TreeFactory : public platform::Component {
  public:
    static void bind(platform::KindBuilder<TreeFactory>& k);

    std::vector<platform::Ref<platform::Object>> SpawnTemplates;

    void onFirstActive() override;
    void Spawn();
    void disspawn();
};

}  // namespace game
