// Button: a clickable control. Scene data binds the listeners of onClick by name; press() is a
// click (from a touch on the button, or the simulator's `press NAME`). A press fires onClick only
// when the button is interactable, its object is active in the hierarchy and no CanvasGroup above
// it switches interaction off; otherwise nothing happens.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

#include <string_view>

namespace platform {

class Scene;

class Button final : public Component {
  public:
    static void bind(KindBuilder<Button>& k) {
        k.name("Button");
        k.field<&Button::interactable>("interactable");
        k.field<&Button::onClick>("onClick");
        k.op<&Button::press>("press");
    }

    bool interactable = true;
    Event onClick;

    // Whether a press would fire now.
    bool isInteractable() const;
    // Fires onClick when isInteractable(); returns whether it fired.
    bool press();
};

// The outcome of pressing a button by the name of its object.
enum class PressResult { Pressed, NotFound, NotActive, NotInteractable };

// Presses the Button on the first object named `name` that carries one, preferring an object that
// is active in the hierarchy. Reports why nothing fired otherwise.
PressResult pressButtonNamed(Scene& scene, std::string_view name);
std::string_view pressResultText(PressResult r);

}  // namespace platform
