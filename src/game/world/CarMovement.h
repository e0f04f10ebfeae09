// Slides a runner along its lane at constant speed through the shared per-frame dispatcher.
// Only z changes: a runner never stops, turns or removes itself (DestroyChecker and the run's
// initialisation do that).
#pragma once

#include "platform/core/Component.h"

namespace game {

class CarSound;

class CarMovement : public platform::Component {
  public:
    static void bind(platform::KindBuilder<CarMovement>& k);

    float Speed = 0.f;      // units per second along the lane
    bool IsToLeft = false;  // true: toward +z; false: toward -z
    platform::Ref<CarSound> carSound;

    void onFirstActive() override;
    void onDestroy() override;

  private:
    platform::Transform* _transform = nullptr;  // the runner's own, cached when first active
    // This game's globalUpdateManager::deltaTime, looked up once: every runner reads it every
    // frame, and the per-game look-up costs more than the move itself.
    const float* frameTime_ = nullptr;
    void ToUpdate();
    // Runners sound no horn by themselves: the periodic look-around takes no action.
    void CheckPlayerAround() {}
    void PlayPass();
    void PlayHorn() {}
};

}  // namespace game
