// CanvasGroup: transparency and interaction switches for an object and everything under it.
// Alphas of nested groups multiply; a group that is not interactable disables every button
// under it; blocksRaycasts says whether touches on the group's area stop there.
#pragma once

#include "platform/core/Component.h"

namespace platform {

class CanvasGroup final : public Component {
  public:
    static void bind(KindBuilder<CanvasGroup>& k) {
        k.name("CanvasGroup");
        k.field<&CanvasGroup::alpha>("alpha");
        k.field<&CanvasGroup::interactable>("interactable");
        k.field<&CanvasGroup::blocksRaycasts>("blocksRaycasts");
    }

    float alpha = 1.f;  // 0 transparent .. 1 opaque
    bool interactable = true;
    bool blocksRaycasts = true;

    // The alpha that applies to `object`: the product of the groups on it and its ancestors.
    static float effectiveAlpha(const Object& object);
    // False when a group on `object` or an ancestor is not interactable.
    static bool groupsAllowInteraction(const Object& object);
};

}  // namespace platform
