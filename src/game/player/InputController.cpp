#include "game/player/InputController.h"

#include "game/core/GameSystem.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

namespace game {

using SwipeDirection = MiniGestureRecognizer::SwipeDirection;

void InputController::bind(platform::KindBuilder<InputController>& k) {
    k.name("InputController");
    k.field<&InputController::TapHandler>("TapHandler");
    k.field<&InputController::UpSwipe>("UpSwipe");
    k.field<&InputController::DownSwipe>("DownSwipe");
    k.field<&InputController::LeftSwipe>("LeftSwipe");
    k.field<&InputController::RightSwipe>("RightSwipe");
    k.op<&InputController::Tap>("Tap");
    k.op<&InputController::SwipeSwitch>("SwipeSwitch");
    k.op<&InputController::TestPrint>("TestPrint");
}

void InputController::onCreate() {
    // The player is made anew for every run: the room for its listeners is made with it, so that
    // its first step (in the run's next frame) allocates nothing.
    if (auto* recognizer = getComponent<MiniGestureRecognizer>()) {
        recognizer->Swipe.reserve(1);
        recognizer->Tap.reserve(1);
    }
}

void InputController::onFirstActive() {
    // A missing recognizer is an absent object: the engine logs it and this step stops.
    platform::Ref<MiniGestureRecognizer> recognizer(getComponent<MiniGestureRecognizer>());
    recognizer->Swipe.addListener<&InputController::SwipeSwitch>(this);
    recognizer->Tap.addListener<&InputController::Tap>(this);
}

bool InputController::touchAllowed() const {
    auto& controller = GameSystem::Instance(scene()).require();
    return controller.AllowTouch && !controller.IsGamePause;
}

void InputController::Tap() {
    if (!touchAllowed()) return;
    TapHandler.raise();
}

void InputController::SwipeSwitch(SwipeDirection direction) {
    if (!touchAllowed()) return;
    switch (direction) {
        case SwipeDirection::Right:
            RightSwipe.raise();
            break;
        case SwipeDirection::Down:
            DownSwipe.raise();
            break;
        case SwipeDirection::Up:
            UpSwipe.raise();
            break;
        case SwipeDirection::Left:
            LeftSwipe.raise();
            break;
    }
}

void InputController::TestPrint() {
    scene().log("TestPrint");
}

}  // namespace game
