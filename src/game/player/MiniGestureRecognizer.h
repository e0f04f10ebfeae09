// MiniGestureRecognizer: follows the first touch and turns each finished stroke into one gesture:
// a tap when the finger lifted less than 40 screen pixels from where it went down, otherwise a
// swipe in one of four compass sectors. It runs inside the frame dispatcher, only between
// ToStart and TurnOffUpdate (or its destruction); subscribers are plain run-time callbacks.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/math/Math.h"

#include <cstdint>

namespace game {

class MiniGestureRecognizer final : public platform::Component {
  public:
    enum class SwipeDirection : int32_t {
        Up = 0,
        Down = 1,
        Right = 2,
        Left = 3,
    };

    static void bind(platform::KindBuilder<MiniGestureRecognizer>& k);

    // Run-time subscribers; subscribe with addListener<&X::Method>(this), unsubscribe with
    // removeListener. Not wired from scene data.
    platform::BasicEvent<> Tap;
    platform::BasicEvent<SwipeDirection> Swipe;
    platform::Vec2 lastPosition{0.f, 0.f};  // screen pixels: where the current or last stroke went down

    // Strokes shorter than this, in raw screen pixels, are taps.
    static constexpr float kTapDistance = 40.f;

    void ToStart();
    void TurnOffUpdate();
    // Compass angle of a screen vector in degrees: up 0, right 90, down 180, left 270.
    static float ToAngles(platform::Vec2 V2);
    // The swipe direction of a compass angle. The sector bounds are strict: exactly 45, 135, 225
    // and 315 degrees fall through to Left.
    static SwipeDirection DirectionOfAngle(float a);
    void ToUpdate();

    void onDestroy() override;
};

}  // namespace game
