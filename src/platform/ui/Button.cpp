/*
 * Decides whether a click may reach a button's listeners, and lets a caller click a button by its
 * object's name. Both routes end in press(), which tests the conditions at the moment of the
 * click.
 */
#include "platform/ui/Button.h"

#include "platform/core/Scene.h"
#include "platform/ui/CanvasGroup.h"

namespace platform {

bool Button::isInteractable() const {
    return interactable && !destroyed() && object().activeInHierarchy() &&
           CanvasGroup::groupsAllowInteraction(object());
}

bool Button::press() {
    if (!isInteractable()) return false;
    onClick.raise();
    return true;
}

PressResult pressButtonNamed(Scene& scene, std::string_view name) {
    Button* fallback = nullptr;
    Button* active = nullptr;
    scene.forEachObject([&](Object& o) {
        // The walk has no early exit, so once an active match is found this test skips the
        // remaining objects.
        if (active || o.name() != name) return;
        auto* b = o.getComponent<Button>();
        if (!b) return;
        if (o.activeInHierarchy())
            active = b;
        else if (!fallback)
            fallback = b;
    });
    // An inactive match only selects the reported reason and is not pressed, so NotActive means
    // that no active button had the name.
    if (!active) return fallback ? PressResult::NotActive : PressResult::NotFound;
    return active->press() ? PressResult::Pressed : PressResult::NotInteractable;
}

std::string_view pressResultText(PressResult r) {
    switch (r) {
        case PressResult::Pressed:
            return "pressed";
        case PressResult::NotFound:
            return "no button of that name";
        case PressResult::NotActive:
            return "the button is not active in the hierarchy";
        case PressResult::NotInteractable:
            return "the button is not interactable";
    }
    return "unknown";
}

}  // namespace platform
