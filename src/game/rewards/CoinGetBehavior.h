// CoinGetBehavior: the coin fly-in of one award. setup(amount) shows "+amount", asks the host at
// once to credit it, and starts the motion: a bob up and back (0.6 s), a rest (0.7 s), then an
// ease-out flight to the coin panel that fades over its last 200 units and ends, within 75 units
// of the panel, by redrawing the panel and removing the fly-in. Takes its own per-frame step.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace game {

class CoinGetBehavior : public platform::Component {
  public:
    CoinGetBehavior() { useFrameStep(); }
    static void bind(platform::KindBuilder<CoinGetBehavior>& k);

    platform::Ref<platform::Text> txCoin;  // the amount label
    int32_t status = 0;
    static constexpr int32_t STATUS_DEFAULT = 0;  // not set up: nothing happens
    static constexpr int32_t STATUS_POP_UP = 1;
    static constexpr int32_t STATUS_IDLE = 2;
    static constexpr int32_t STATUS_FLYING = 3;
    platform::Ref<platform::RectTransform> rt;
    platform::Ref<platform::CanvasGroup> cg;
    int32_t numCoin = 0;
    float timer = 0.f;  // seconds in the current state (half speed while bobbing)
    platform::Vec3 initLocalPos{0.f};
    float popUpDuration = 0.3f;  // on the state clock, which runs at half speed
    float popUpAmp = 40.f;       // local units
    float idleDuration = 0.7f;   // seconds
    float flySpeed = 0.f;        // units per second
    float flyTime = 0.5f;        // kept for tuning; the flight is governed by distance alone

    void setup(int32_t _numCoin);

    void onFrame() override;

    // Distances to the panel, in the world units of the canvas.
    static constexpr float kLandDistance = 75.f;
    static constexpr float kFadeDistance = 275.f;
};

}  // namespace game
