// CameraMovement: the main camera's follow. Along x it tracks the far record (plus XOffSet), not
// the player, so it moves forward only when the player reaches new ground; along z it tracks the
// player's z (plus StartZ); its height is StartY. It closes on that target by exponential
// smoothing: each frame covers 2 x frame time of the remaining way (all of it from 0.5 s on).
#pragma once

#include "game/core/Singletons.h"

namespace game {

class CameraMovement : public SingletonBehavior<CameraMovement> {
  public:
    static void bind(platform::KindBuilder<CameraMovement>& k);

    // Places the camera on the player at once and starts following.
    void OnStart();
    // Local position (XOffSet, StartY, player z + StartZ); needs the player.
    void ResetCameraPos();
    void ToUpdate();

    void onFirstActive() override;
    void onDestroy() override;

  private:
    platform::Transform* _transform = nullptr;  // the camera's own, cached when first active
    platform::Transform& own() const { return _transform ? *_transform : transform(); }

    float XOffSet = 0.f;
    float StartY = 0.f;
    float StartZ = 0.f;
    bool following_ = false;
};

}  // namespace game
