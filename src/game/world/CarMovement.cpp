/*
 * Moves a runner along z by registering ToUpdate with the shared dispatcher when first active and
 * unregistering it on destruction.
 */
#include "game/world/CarMovement.h"

#include "game/core/globalUpdateManager.h"
#include "game/world/CarSound.h"
#include "platform/core/Scene.h"
#include "platform/math/Random.h"

namespace game {

void CarMovement::bind(platform::KindBuilder<CarMovement>& k) {
    k.name("CarMovement");
    k.field<&CarMovement::Speed>("Speed");
    k.field<&CarMovement::IsToLeft>("IsToLeft");
    k.op<&CarMovement::CheckPlayerAround>("CheckPlayerAround");
    k.op<&CarMovement::PlayPass>("PlayPass");
    k.op<&CarMovement::PlayHorn>("PlayHorn");
}

void CarMovement::onFirstActive() {
    _transform = &transform();
    // Both cached pointers are set before registering, because ToUpdate dereferences them without
    // a check.
    frameTime_ = &globalUpdateManager::deltaTime.in(scene());
    globalUpdateManager::registerUpdate<&CarMovement::ToUpdate>(this);
    carSound = getComponent<CarSound>();
    invokeRepeating("CheckPlayerAround", 0.f, scene().random().range(1.1f, 4.3f));
}

void CarMovement::onDestroy() {
    cancelInvoke();
    // The registration names this object, so it must end with it, or the dispatcher could call a
    // destroyed runner.
    globalUpdateManager::unregisterUpdate<&CarMovement::ToUpdate>(this);
}

void CarMovement::ToUpdate() {
    platform::Vec3 p = _transform->localPosition();
    // At Speed 5 and a frame time of 0.02 s, z changes by 0.1: up when IsToLeft is true, down
    // otherwise.
    p.z += Speed * (IsToLeft ? 1.f : -1.f) * *frameTime_;
    _transform->setLocalPosition(p);
}

void CarMovement::PlayPass() {
    carSound->Pass();
}

}  // namespace game
