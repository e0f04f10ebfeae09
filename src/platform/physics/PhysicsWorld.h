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
// their descendants; a collider is moved to other cells only when its box leaves the cells it was listed in.
// Colliders whose objects did not move cost nothing, so a step's cost follows the number of moved colliders,
// not the number of colliders. A collider's box is also refreshed in the first step or cast after it
// registers, so a size or centre set right after adding it counts. A later change of `center` or `size` alone
// (with no move) is seen at the collider's next move or at syncTransforms(), which refreshes everything.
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

#include <algorithm>
#include <cstdint>
#include <limits>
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

    size_t colliderCount() const { return records_.size(); }
    size_t contactCount() const { return contacts_.size(); }
    // Colliders moved to other cells since the start of the last contact step or
    // syncTransforms() (for tests and benchmarks).
    size_t lastRebinCount() const { return lastRebins_; }
    // Buckets of the cell table.
    size_t bucketCount() const { return heads_.size(); }
    // Changes the number of buckets (rounded up as in the constructor) and re-lists every
    // collider; for scenes far larger or smaller than the default suits.
    void setBucketCount(size_t bucketCount);
    // Cell listings in use, and the listings the pool holds room for without allocating.
    size_t listingCount() const { return listings_; }
    size_t listingCapacity() const { return nodes_.capacity(); }

    // Called by colliders and rigid bodies; not for general use.
    void add(Collider& c);
    void remove(Collider& c);
    void bodiesChanged() { bodiesDirty_ = true; }

  private:
    struct CellRange {
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // inclusive; empty when x1 < x0
        bool operator==(const CellRange&) const = default;
        bool empty() const { return x1 < x0 || z1 < z0; }
        // Grows to cover other as well; an empty range takes other as it is.
        void include(const CellRange& other) {
            if (empty()) {
                *this = other;
                return;
            }
            x0 = std::min(x0, other.x0);
            z0 = std::min(z0, other.z0);
            x1 = std::max(x1, other.x1);
            z1 = std::max(z1, other.z1);
        }
    };
    struct Record {
        Collider* collider = nullptr;
        uint64_t id = 0;  // registration order, never reused
        Bounds bounds;
        CellRange cells;        // where it is listed; empty when unlisted
        bool oversize = false;  // listed in oversize_ instead of cells
        bool active = false;
        bool fresh = false;  // registered since the journal was last taken
        Rigidbody* body = nullptr;
        uint32_t stamp = 0;        // last query that looked at it
        uint64_t refreshedAt = 0;  // the journal pass that last refreshed it
    };
    struct Contact {
        uint64_t a = 0, b = 0;  // ids, a < b
        bool operator==(const Contact&) const = default;
        auto operator<=>(const Contact&) const = default;
    };
    struct Entry {
        Contact key;
        Collider* first;  // the trigger (or the earlier of two triggers)
        Collider* second;
    };
    struct MixHash {
        size_t operator()(uint64_t k) const noexcept {
            k ^= k >> 33;
            k *= 0xff51afd7ed558ccdull;
            k ^= k >> 33;
            return static_cast<size_t>(k);
        }
    };

    // Neighbours in z take neighbouring buckets; a step in x moves by a stride near the golden
    // section of the table, so two cells share a bucket only when they lie far apart.
    uint32_t bucketOf(int32_t x, int32_t z) const {
        return (static_cast<uint32_t>(x) * stride_ + static_cast<uint32_t>(z)) & bucketMask_;
    }
    // The first node listed in the bucket of cell (x, z), or kNoNode.
    int32_t firstIn(int32_t x, int32_t z) const { return heads_[bucketOf(x, z)]; }
    CellRange rangeOf(const Bounds& b) const;
    void refresh(Record& r);
    void list(Record& r, const CellRange& range);
    void unlist(Record& r);
    void findBody(Record& r);
    void takeMoved();
    void visitMoved(const Object& o, bool lookUpBodies);
    bool testRay(Record& r, const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t layerMask,
                 RaycastHit& best, uint64_t& bestId);
    void deliver(const Entry& e);
    void nextStamp();
    void periodicCheck();
    void recomputeExtent();

    Scene& scene_;
    std::vector<Record> records_;
    // One collider listed in one cell; the nodes of a bucket are chained through `next`.
    struct Node {
        Collider* collider = nullptr;
        int32_t next = -1;
    };
    static constexpr int32_t kNoNode = -1;
    std::vector<int32_t> heads_;  // per bucket, its first node
    std::vector<Node> nodes_;     // the pool; free nodes are chained from freeNode_
    int32_t freeNode_ = kNoNode;
    size_t listings_ = 0;
    uint32_t bucketMask_ = 0;
    uint32_t stride_ = 1;
    std::vector<Collider*> oversize_;  // boxes too large to list cell by cell
    // Covers every listed cell; rays stop at its edge. It grows as colliders are listed and is
    // drawn in again to the cells in use every kExtentPeriod steps.
    CellRange extent_;
    uint64_t nextId_ = 1;
    uint32_t stamp_ = 0;
    bool bodiesDirty_ = false;
    size_t lastRebins_ = 0;
    static constexpr uint64_t kExtentPeriod = 1024;  // steps between fittings of extent_
    uint64_t syncs_ = 0;

    // Object -> its first registered collider (the rest follow nextOnObject_). Looked up once per
    // moved object, so it is an open-addressed table: one probe is usually all it takes.
    class ObjectIndex {
      public:
        Collider* find(const Object* o) const;
        Collider*& slot(const Object* o);  // inserts a null entry when absent
        void erase(const Object* o);
        bool empty() const { return size_ == 0; }

      private:
        struct Entry {
            const Object* key = nullptr;
            Collider* value = nullptr;
        };
        size_t home(const Object* o) const {
            return MixHash{}(reinterpret_cast<uintptr_t>(o)) & (entries_.size() - 1);
        }
        void grow();
        std::vector<Entry> entries_;  // size a power of two, at most half full
        size_t size_ = 0;
    };
    ObjectIndex byObject_;
    std::vector<Collider*> fresh_;   // registered since the journal was last taken
    uint64_t passes_ = 0;            // journal passes taken
    std::vector<Collider*> bodied_;  // colliders with a rigid body, active or not
    std::vector<Contact> contacts_;  // current contacts, sorted
    std::vector<Entry> found_;       // this step's contacts while they are being found
    std::vector<Entry> entries_;
    std::vector<Ref<Component>> receivers_;
};

}  // namespace platform
