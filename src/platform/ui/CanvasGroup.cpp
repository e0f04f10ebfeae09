/*
 * Both queries climb from the object to its root, so its own groups count too.
 */
#include "platform/ui/CanvasGroup.h"

namespace platform {

float CanvasGroup::effectiveAlpha(const Object& object) {
    // Stays 1 without groups; two nested alphas of 0.5 give 0.25.
    float a = 1.f;
    for (const Object* o = &object; o; o = o->parent())
        for (auto* g : o->getComponents<CanvasGroup>()) a *= g->alpha;
    return a;
}

bool CanvasGroup::groupsAllowInteraction(const Object& object) {
    for (const Object* o = &object; o; o = o->parent())
        for (auto* g : o->getComponents<CanvasGroup>())
            if (!g->interactable) return false;
    return true;
}

}  // namespace platform
