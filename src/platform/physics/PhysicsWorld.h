// PhysicsWorld: the scene service that holds every live collider, answers ray casts and reports
// trigger entries. Reach it with scene.service<PhysicsWorld>(); colliders register themselves.
//
// Broad phase: a uniform grid over the ground plane (x, z). Each collider is listed in every cell
// its world box covers, so a ray cast or a contact search looks only at the cells it passes
// through: its cost does not grow with colliders elsewhere. The grid is unbounded but its cells
// live in a fixed table of buckets (a power of two), indexed by a hash of the cell coordinates
// that keeps every window of some sixty cells square free of clashes (at the default size); cells far apart
// may share a bucket, and the exact box test that every query makes tells their colliders apart. Listings are
// nodes of one pool, reused through a free list, so once the number of listings has reached its high-water
// mark, moving across new ground allocates nothing. World boxes are kept up to date from the scene's
// moved-objects journal (Scene::movedObjects): before every contact step and every ray cast the world takes
// the objects marked moved since it last looked, and refreshes the boxes of the colliders on them and on
// their descendants. The world keeps its own record of each object that holds colliders or is the root of a
// tree that does, keyed by the object's stable id (its liveness slot and generation), never on the object:
// a root that was only shifted reaches the records of the colliders in its tree through a chain kept there,
// without walking its children, and while it stays where none of their boxes leaves its cells, that record
// is all it reads (a rooted box follows its root's position). A collider is moved to other cells only when
// its box leaves the cells it was listed in. Colliders whose objects did not move cost nothing, so a step's
// cost follows the number of moved colliders, not the number of colliders.
// A collider's box is also computed in full in the first step or cast after it registers, and after a box
// collider's centre or size is set, so a shifted box never needs to look at its collider's shape.
//
// Contact step (frame stage PhysicsContacts): every pair of overlapping colliders of which at
// least one is a trigger and at least one has a rigid body is a contact. A contact that was not
// there in the previous step is an entry: the components of the trigger's object receive
// onTriggerEnter(other collider), then those of the other object receive onTriggerEnter(trigger).
// An entry is reported once; the pair must separate before it can enter again. Entries are
// delivered in the order the colliders registered, so runs repeat exactly. Boxes that only share
// a face do not overlap. Colliders on one object or under one rigid body never pair. Which body a
// collider belongs to is looked up again when a body is added or removed or the collider's
// object or one of its ancestors changes parent.
#pragma once

#include "platform/core/Scene.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.f};
    Vec3 normal{0.f};  // of the face the ray entered through
    float distance = 0.f;

    Object* object() const { return collider ? &collider->object() : nullptr; }
    // The tag of the hit collider's object; empty when nothing was hit.
    const std::string& tag() const;
    bool compareTag(std::string_view t) const { return collider && collider->object().compareTag(t); }
};

class PhysicsWorld : public SceneService {
  public:
    // Objects on this layer are skipped by ray casts with the default mask.
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr uint32_t kDefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);
    // A box covering more cells than this is kept in one list that every query looks at.
    static constexpr int kMaxListedCells = 256;
    // Edge of a broad-phase cell in world units: a few grid rows, so a one-unit ray touches at
    // most four cells.
    static constexpr float kCellSize = 2.f;
    // Buckets of the cell table unless set otherwise: room for the few thousand cells a run's
    // colliders cover at a time with few shared buckets, for 32 KiB.
    static constexpr size_t kDefaultBucketCount = 8192;

    // `bucketCount` is rounded up to a power of two (at least 16).
    explicit PhysicsWorld(Scene& scene, size_t bucketCount = kDefaultBucketCount);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The nearest collider on a layer of `layerMask` that the ray from `origin` along
    // `direction` (any length but zero) meets within `maxDistance`, trigger volumes included.
    // A collider whose box contains the origin is not hit, so a ray cast from inside an object
    // ignores that object's own collider. Ties go to the collider registered first. Moves made
    // before the cast (in this frame too) are taken into account first, so the answer is that
    // of testing every collider's box as it stands now.
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit);
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask);

    // Refreshes every collider's world box from its transform and re-lists the ones that moved
    // to other cells, whether marked moved or not (for changes the journal does not see).
    void syncTransforms();
    // Finds the contacts of this step and delivers the entries (the PhysicsContacts stage).
    void stepContacts();
    void runStage(FrameStage stage) override;

    size_t colliderCount() const;
    size_t contactCount() const;
    // Colliders moved to other cells since the start of the last contact step or
    // syncTransforms() (for tests and benchmarks).
    size_t lastRebinCount() const;
    // Buckets of the cell table.
    size_t bucketCount() const;
    // Changes the number of buckets (rounded up as in the constructor) and re-lists every
    // collider; for scenes far larger or smaller than the default suits.
    void setBucketCount(size_t bucketCount);
    // Cell listings in use, and the listings the pool holds room for without allocating.
    size_t listingCount() const;
    size_t listingCapacity() const;

    // Called by colliders and rigid bodies; not for general use.
    void add(Collider& c);
    void remove(Collider& c);
    // A registered box changed its centre or size: its box is computed again in full.
    void reshaped(Collider& c);
    void bodiesChanged();

  private:
    // The broad phase, the contact lists and the journal reader live in PhysicsWorldImpl.h,
    // private to the physics folder.
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
