#include "platform/physics/Collider.h"

#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <type_traits>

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

void Collider::onCreate() {
    scene().service<PhysicsWorld>().add(*this);
}

void Collider::onDestroy() {
    if (world_) world_->remove(*this);
}

static_assert(std::is_final_v<Rigidbody>, "attachedRigidbody tells a body by its kind alone");

Rigidbody* Collider::attachedRigidbody() const {
    for (const Object* o = &object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (!c->destroyed() && &c->kind() == &kindOf<Rigidbody>())  // final: its kind says it
                return static_cast<Rigidbody*>(c.get());
    return nullptr;
}

void BoxCollider::bind(KindBuilder<BoxCollider>& k) {
    k.name("BoxCollider");
    k.base<Collider>();
    // Loading and copying set the fields before the collider registers, which computes its box.
    k.field<&BoxCollider::center_>("center");
    k.field<&BoxCollider::size_>("size");
}

void BoxCollider::setCenter(Vec3 c) {
    center_ = c;
    if (PhysicsWorld* w = world()) w->reshaped(*this);
}

void BoxCollider::setSize(Vec3 s) {
    size_ = s;
    if (PhysicsWorld* w = world()) w->reshaped(*this);
}

bool Collider::activeWorldBounds(Bounds& out) const {
    if (!object().activeInHierarchy()) return false;
    out = worldBounds();
    return true;
}

Bounds BoxCollider::worldBounds() const {
    Bounds b;
    compute<false>(b);
    return b;
}

bool BoxCollider::activeWorldBounds(Bounds& out) const {
    return compute<true>(out);
}

template <bool CheckActive>
bool BoxCollider::compute(Bounds& out) const {
    // Carry the box (centre, half-extents) up the parent chain one level at a time. Unturned
    // levels, by far the most common, only scale and shift it; a turned level maps the
    // half-extents through the absolute rotation-scale matrix, exact for quarter turns.
    Vec3 c = center_;
    Vec3 h = glm::abs(size_) * 0.5f;
    if constexpr (CheckActive)
        if (object().destroyed() || object().isTemplate()) return false;
    for (const Object* o = &object(); o; o = o->parent()) {
        if constexpr (CheckActive)
            if (!o->activeSelf()) return false;
        const Transform& t = o->transform();
        const Quat q = t.localRotation();
        const Vec3 s = t.localScale();
        if (q.w == 1.f) {
            c = c * s + t.localPosition();
            h = h * glm::abs(s);
            continue;
        }
        glm::mat3 m = glm::mat3_cast(q);
        m[0] *= s.x;
        m[1] *= s.y;
        m[2] *= s.z;
        c = m * c + t.localPosition();
        h = Vec3{std::abs(m[0][0]) * h.x + std::abs(m[1][0]) * h.y + std::abs(m[2][0]) * h.z,
                 std::abs(m[0][1]) * h.x + std::abs(m[1][1]) * h.y + std::abs(m[2][1]) * h.z,
                 std::abs(m[0][2]) * h.x + std::abs(m[1][2]) * h.y + std::abs(m[2][2]) * h.z};
    }
    out = {c - h, c + h};
    return true;
}

}  // namespace platform
