// InputController: routes the gestures of the MiniGestureRecognizer on the same object to five
// scene-wired events (the tap and one per swipe direction), dropping every gesture while the
// game system controller does not allow touch or has the game paused. Nothing is kept for later.
#pragma once

#include "game/player/MiniGestureRecognizer.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class InputController : public platform::Component {
  public:
    static void bind(platform::KindBuilder<InputController>& k);

    void Tap();
    void SwipeSwitch(MiniGestureRecognizer::SwipeDirection direction);
    void TestPrint();

    // Subscribes to the recognizer on this object; it never unsubscribes.
    void onCreate() override;
    void onFirstActive() override;

  private:
    // Listeners come from the scene data.
    platform::Event TapHandler;
    platform::Event UpSwipe;
    platform::Event DownSwipe;
    platform::Event LeftSwipe;
    platform::Event RightSwipe;

    // False when the game system controller blocks gestures now.
    bool touchAllowed() const;
};

}  // namespace game
