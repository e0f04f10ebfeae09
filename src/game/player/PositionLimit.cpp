/*
 * Checks the object's world z on every dispatcher update, from first activation until destruction,
 * and destroys the whole object, not just this component, once z is outside the band.
 */
#include "game/player/PositionLimit.h"

#include "game/core/globalUpdateManager.h"
#include "platform/core/Scene.h"

namespace game {

void PositionLimit::bind(platform::KindBuilder<PositionLimit>& k) {
    k.name("PositionLimit");
    k.field<&PositionLimit::LeftLimit>("LeftLimit");
    k.field<&PositionLimit::RightLimit>("RightLimit");
}

void PositionLimit::onFirstActive() {
    _transform = &transform();
    globalUpdateManager::registerUpdate<&PositionLimit::ToUpdate>(this);
}

void PositionLimit::onDestroy() {
    globalUpdateManager::unregisterUpdate<&PositionLimit::ToUpdate>(this);
}

void PositionLimit::ToUpdate() {
    // With both limits at 5, z = 6 is already out while z = -6 still survives.
    const float z = (_transform ? *_transform : transform()).position().z;
    // The left edge counts as outside, the right edge as inside.
    if (z >= LeftLimit + 1.f || z < -(RightLimit + 1.f)) scene().destroy(object());
}

}  // namespace game
