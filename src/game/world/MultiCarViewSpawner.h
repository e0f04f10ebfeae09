// Attaches several models to one object when it first becomes active: one randomly chosen
// template at each spawn point's local position. Unlike CarViewSpawner it adds no contact
// component.
#pragma once

#include "platform/core/Component.h"

#include <vector>

namespace game {

class MultiCarViewSpawner : public platform::Component {
  public:
    static void bind(platform::KindBuilder<MultiCarViewSpawner>& k);

    std::vector<platform::Ref<platform::Object>> SpawnArrays;  // model templates
    std::vector<platform::Ref<platform::Object>> SpawnPoints;  // their transforms give the places

    void onFirstActive() override;
};

}  // namespace game
