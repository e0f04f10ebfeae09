/*
 * Reports a body's creation and destruction to the scene's PhysicsWorld through bodiesChanged;
 * destruction uses findService and does nothing when that finds no world.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

void Rigidbody::bind(KindBuilder<Rigidbody>& k) {
    k.name("Rigidbody");
    k.field<&Rigidbody::isKinematic>("isKinematic");
}

void Rigidbody::onCreate() {
    scene().service<PhysicsWorld>().bodiesChanged();
}

void Rigidbody::onDestroy() {
    if (auto* w = scene().findService<PhysicsWorld>()) w->bodiesChanged();
}

}  // namespace platform
