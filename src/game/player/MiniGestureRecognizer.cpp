/*
 * Polls the first touch on each registered update, remembers where it went down, and on lift-off
 * measures the offset from there. A short offset raises Tap; a longer one passes through ToAngles
 * and DirectionOfAngle into Swipe. lastPosition is what links the frames of one stroke.
 */
#include "game/player/MiniGestureRecognizer.h"

#include "game/core/globalUpdateManager.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"

namespace game {

using platform::TouchPhase;
using platform::Vec2;
using platform::Vec3;

void MiniGestureRecognizer::bind(platform::KindBuilder<MiniGestureRecognizer>& k) {
    k.name("MiniGestureRecognizer");
    k.field<&MiniGestureRecognizer::lastPosition>("lastPosition");
    k.op<&MiniGestureRecognizer::ToStart>("ToStart");
    k.op<&MiniGestureRecognizer::TurnOffUpdate>("TurnOffUpdate");
}

// Each call adds one registration, so starting twice evaluates every touch twice per frame.
void MiniGestureRecognizer::ToStart() {
    globalUpdateManager::registerUpdate<&MiniGestureRecognizer::ToUpdate>(this);
}

void MiniGestureRecognizer::TurnOffUpdate() {
    globalUpdateManager::unregisterUpdate<&MiniGestureRecognizer::ToUpdate>(this);
}

void MiniGestureRecognizer::onDestroy() {
    TurnOffUpdate();
}

float MiniGestureRecognizer::ToAngles(Vec2 V2) {
    float u = platform::angleDegrees(Vec3(0.f, 1.f, 0.f), Vec3(V2.x, V2.y, 0.f));
    // The angle to straight up is unsigned, so the sign of x picks the side: (1, 0) stays 90,
    // while (-1, 0) also measures 90 and becomes 270.
    return V2.x < 0.f ? 360.f - u : u;
}

MiniGestureRecognizer::SwipeDirection MiniGestureRecognizer::DirectionOfAngle(float a) {
    // Up spans the wrap at 0, hence the "or": both 350 and 10 belong to it.
    if (a > 315.f || a < 45.f) return SwipeDirection::Up;
    if (a > 45.f && a < 135.f) return SwipeDirection::Right;
    if (a > 135.f && a < 225.f) return SwipeDirection::Down;
    return SwipeDirection::Left;
}

void MiniGestureRecognizer::ToUpdate() {
    auto& input = scene().service<platform::Input>();
    if (input.touchCount() == 0) return;
    const platform::Touch touch = input.touch(0);
    if (touch.phase == TouchPhase::Ended) {
        Vec2 delta = touch.position - lastPosition;
        // An offset of (30, 20) is about 36 pixels long, a tap; (40, 0) is exactly 40 and already
        // a swipe.
        if (platform::length(delta) < kTapDistance) {
            Tap.raise();
        } else if (Swipe.listenerCount() > 0) {
            Swipe.raise(DirectionOfAngle(ToAngles(delta)));
        }
    }
    if (touch.phase == TouchPhase::Began) lastPosition = touch.position;
}

}  // namespace game
