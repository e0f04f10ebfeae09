// PositionLimit: destroys its scene object once it leaves a lateral band, for things that travel
// along z (runners). The object survives while -(RightLimit + 1) <= z < LeftLimit + 1.
#pragma once

#include "platform/core/Component.h"

namespace game {

class PositionLimit : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PositionLimit>& k);

    float LeftLimit = 0.f;
    float RightLimit = 0.f;

    void ToUpdate();

    void onFirstActive() override;
    void onDestroy() override;

  private:
    platform::Transform* _transform = nullptr;  // the object's own, cached when first active
};

}  // namespace game
