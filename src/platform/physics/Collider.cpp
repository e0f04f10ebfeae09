#include "platform/physics/Collider.h"

#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>

namespace platform {

bool Bounds::finite() const {
    return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(min.z) && std::isfinite(max.x) &&
           std::isfinite(max.y) && std::isfinite(max.z);
}

void Collider::bind(KindBuilder<Collider>& k) {
    k.name("Collider");
    k.field<&Collider::isTrigger>("isTrigger");
}

Collider::~Collider() {
    // Normally gone already through onDestroy; this covers components freed without that step.
    if (world_) world_->remove(*this);
}

void Collider::onCreate() { scene().service<PhysicsWorld>().add(*this); }

void Collider::onDestroy() {
    if (world_) world_->remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Object* o = &object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (!c->destroyed())
                if (auto* body = dynamic_cast<Rigidbody*>(c.get())) return body;
    return nullptr;
}

void BoxCollider::bind(KindBuilder<BoxCollider>& k) {
    k.name("BoxCollider");
    k.base<Collider>();
    k.field<&BoxCollider::center>("center");
    k.field<&BoxCollider::size>("size");
}

Bounds BoxCollider::worldBounds() const {
    // One walk up the parent chain composes the local-to-world map as a 3x3 matrix and an
    // offset; the box's world half-extents are then |M| times the local half-extents.
    glm::mat3 m(1.f);
    Vec3 p(0.f);
    for (const Object* o = &object(); o; o = o->parent()) {
        const Transform& t = o->transform();
        glm::mat3 rs = glm::mat3_cast(t.localRotation());
        Vec3 s = t.localScale();
        rs[0] *= s.x;
        rs[1] *= s.y;
        rs[2] *= s.z;
        m = rs * m;
        p = rs * p + t.localPosition();
    }
    Vec3 c = m * center + p;
    Vec3 h = glm::abs(size) * 0.5f;
    Vec3 e{std::abs(m[0][0]) * h.x + std::abs(m[1][0]) * h.y + std::abs(m[2][0]) * h.z,
           std::abs(m[0][1]) * h.x + std::abs(m[1][1]) * h.y + std::abs(m[2][1]) * h.z,
           std::abs(m[0][2]) * h.x + std::abs(m[1][2]) * h.y + std::abs(m[2][2]) * h.z};
    return {c - e, c + e};
}

}  // namespace platform
