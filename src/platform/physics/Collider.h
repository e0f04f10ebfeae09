// Colliders: the shapes the physics world ray casts against and finds trigger contacts between.
// A collider follows its object's world transform (position, rotation and scale through the
// parent chain) and is reduced to an axis-aligned box in world space: exact for the turns about
// y by multiples of 90 degrees that the game's objects make, a conservative enclosing box for
// any other rotation. A collider takes part from its creation step until it is destroyed, and
// only while its object is active in the hierarchy.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <cstdint>

namespace platform {

class PhysicsWorld;
class Rigidbody;

// An axis-aligned box in world space; min <= max on every axis for a valid box.
struct Bounds {
    Vec3 min{0.f};
    Vec3 max{0.f};
    bool operator==(const Bounds&) const = default;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    // Closed: a point on a face is inside.
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
    // Open: boxes that only share a face do not overlap, so neighbouring grid cells never touch.
    bool overlaps(const Bounds& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y && min.z < o.max.z &&
               o.min.z < max.z;
    }
    bool finite() const;
};

class Collider : public Component {
  public:
    static void bind(KindBuilder<Collider>& k);
    ~Collider() override;

    // A trigger volume reports entries instead of being solid. Ray casts hit both kinds.
    bool isTrigger = false;

    // The collider's world box as its transform stands now.
    virtual Bounds worldBounds() const = 0;
    // The world box, or false when the object is not active in the hierarchy; one walk up the
    // parent chain where a kind can manage it.
    virtual bool activeWorldBounds(Bounds& out) const;
    // The rigid body on this object or the nearest ancestor that has one, or nullptr.
    Rigidbody* attachedRigidbody() const;

    void onCreate() override;
    void onDestroy() override;

  protected:
    PhysicsWorld* world() const { return world_; }

  private:
    friend class PhysicsWorld;
    // Beside isTrigger, so that these and a box's centre and size share a cache line.
    uint32_t slot_ = 0;                 // index of this collider's record in the world
    PhysicsWorld* world_ = nullptr;     // set while registered
    Collider* nextOnObject_ = nullptr;  // the next registered collider on the same object
};

// A box given by its centre and size in the object's local space (before its scale).
class BoxCollider : public Collider {
  public:
    static void bind(KindBuilder<BoxCollider>& k);

    Vec3 center() const { return center_; }
    // Full edge lengths, local units; negative lengths count as their magnitude.
    Vec3 size() const { return size_; }
    // A new centre or size counts from the next contact step or ray cast: the physics world
    // computes the box again then, as it does for a collider that has just registered.
    void setCenter(Vec3 c);
    void setSize(Vec3 s);

    Bounds worldBounds() const override;
    bool activeWorldBounds(Bounds& out) const override;

  private:
    Vec3 center_{0.f};
    Vec3 size_{1.f};
    template <bool CheckActive>
    bool compute(Bounds& out) const;
};

}  // namespace platform
