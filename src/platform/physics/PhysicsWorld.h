// PhysicsWorld: the scene service that holds every live collider, answers ray casts and reports
// trigger entries. Reach it with scene.service<PhysicsWorld>(); colliders register themselves.
//
// Broad phase: a uniform grid over the ground plane (x, z). Each collider is listed in every cell
// its world box covers, so a ray cast or a contact search looks only at the cells it passes
// through: its cost does not grow with colliders elsewhere. World boxes are refreshed from the
// transforms at the start of each contact step (or by syncTransforms()); a collider is moved to
// other cells only when its box leaves the cells it was listed in. Transforms say nothing when
// they change, so the refresh visits every collider: that part of a step grows with the number
// of colliders (a few tens of nanoseconds each), the pairing and the re-listing do not.
//
// Contact step (frame stage PhysicsContacts): every pair of overlapping colliders of which at
// least one is a trigger and at least one has a rigid body is a contact. A contact that was not
// there in the previous step is an entry: the components of the trigger's object receive
// onTriggerEnter(other collider), then those of the other object receive onTriggerEnter(trigger).
// An entry is reported once; the pair must separate before it can enter again. Entries are
// delivered in the order the colliders registered, so runs repeat exactly. Boxes that only share
// a face do not overlap. Colliders on one object or under one rigid body never pair. Which body a
// collider belongs to is looked up again when a body is added or removed or the collider's
// object changes parent.
#pragma once

#include "platform/core/Scene.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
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

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The nearest collider on a layer of `layerMask` that the ray from `origin` along
    // `direction` (any length but zero) meets within `maxDistance`, trigger volumes included.
    // A collider whose box contains the origin is not hit, so a ray cast from inside an object
    // ignores that object's own collider. Ties go to the collider registered first. Candidates
    // are tested against their boxes as they stand now; which cells they are listed in is as of
    // the last contact step or syncTransforms().
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit);
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask);

    // Refreshes every collider's world box from its transform and re-lists the ones that moved
    // to other cells. The contact step does this first.
    void syncTransforms();
    // Finds the contacts of this step and delivers the entries (the PhysicsContacts stage).
    void stepContacts();
    void runStage(FrameStage stage) override;

    size_t colliderCount() const { return records_.size(); }
    size_t contactCount() const { return contacts_.size(); }
    // Colliders moved to other cells by the last refresh (for tests and benchmarks).
    size_t lastRebinCount() const { return lastRebins_; }
    // Grid cells held, listed or left empty since the last sweep.
    size_t cellCount() const { return cells_.size(); }

    // Called by colliders and rigid bodies; not for general use.
    void add(Collider& c);
    void remove(Collider& c);
    void bodiesChanged() { bodiesDirty_ = true; }

private:
    struct CellRange {
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // inclusive; empty when x1 < x0
        bool operator==(const CellRange&) const = default;
        bool empty() const { return x1 < x0 || z1 < z0; }
    };
    struct Record {
        Collider* collider = nullptr;
        uint64_t id = 0;  // registration order, never reused
        Bounds bounds;
        CellRange cells;  // where it is listed; empty when unlisted
        bool oversize = false;  // listed in oversize_ instead of cells
        bool active = false;
        const Object* parent = nullptr;  // its object's parent when the body was looked up
        Rigidbody* body = nullptr;
        uint32_t stamp = 0;  // last query that looked at it
    };
    struct Contact {
        uint64_t a = 0, b = 0;  // ids, a < b
        bool operator==(const Contact&) const = default;
        auto operator<=>(const Contact&) const = default;
    };
    struct Entry {
        Contact key;
        Collider* first;   // the trigger (or the earlier of two triggers)
        Collider* second;
    };
    struct CellHash {
        size_t operator()(uint64_t k) const noexcept {
            k ^= k >> 33;
            k *= 0xff51afd7ed558ccdull;
            k ^= k >> 33;
            return static_cast<size_t>(k);
        }
    };

    static uint64_t cellKey(int32_t x, int32_t z) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
    }
    CellRange rangeOf(const Bounds& b) const;
    void refresh(Record& r);
    void list(Record& r, const CellRange& range);
    void unlist(Record& r);
    void findBody(Record& r);
    bool testRay(Record& r, Vec3 origin, Vec3 dir, float maxDistance, uint32_t layerMask, RaycastHit& best,
                 uint64_t& bestId);
    void deliver(const Entry& e);
    void nextStamp();
    void sweepCells();

    Scene& scene_;
    std::vector<Record> records_;
    struct Cell {
        std::vector<Collider*> list;
        uint64_t emptiedAt = 0;  // refresh count when the list last became empty
    };
    std::unordered_map<uint64_t, Cell, CellHash> cells_;
    std::vector<Collider*> oversize_;  // boxes too large to list cell by cell
    CellRange extent_;                 // every cell ever used; rays stop at its edge
    uint64_t nextId_ = 1;
    uint32_t stamp_ = 0;
    bool bodiesDirty_ = false;
    size_t lastRebins_ = 0;
    static constexpr uint64_t kSweepPeriod = 1024;  // refreshes between sweeps of empty cells
    uint64_t syncs_ = 0;

    std::vector<uint32_t> bodied_;  // slots of active colliders with a rigid body
    std::vector<Contact> contacts_;  // current contacts, sorted
    std::vector<Entry> found_;       // this step's contacts while they are being found
    std::vector<Entry> entries_;
    std::vector<Ref<Component>> receivers_;
};

}  // namespace platform
