// The physics world's insides, private to the physics folder: the broad-phase grid and its pool
// of listings, one record per collider (contiguous, so a step walks memory in order), the
// contact lists and the reader of the scene's moved-objects journal. PhysicsWorld.h describes
// what they do; this header says how.
#pragma once

#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct PhysicsWorld::Impl {
    Impl(Scene& scene, PhysicsWorld& self, size_t bucketCount);

    static constexpr int32_t kNoSlot = -1;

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
    // What a refresh of a shifted tree reads and writes comes first, in the record's first two
    // cache lines; the rest is read by contact steps, ray casts and re-listing.
    struct alignas(64) Record {
        Bounds bounds;
        // The box carried up to just below its tree's root object (the root's rotation and scale
        // applied, not its position) at the last full computation, while `rooted` holds: a move
        // of the root by translation alone then only adds the root's new position, the last step
        // of the full computation, so the box is the same to the bit.
        Vec3 rootCenter{0.f};
        Vec3 halfSize{0.f};
        // Where the box's min and max may lie on x and on z (from, below) and stay in the cells it
        // is listed in; NaN, which no box passes, while it is unlisted or kept with the oversize
        // boxes, or where a cell edge is not exact in float (far outside any world).
        float edges[8];
        Collider* collider = nullptr;
        uint32_t refreshedAt = 0;  // the journal pass that last refreshed it
        // The next record of the same tree (see `tree`), or kNoSlot.
        int32_t nextInTree = kNoSlot;
        bool isBox = false;  // the collider is a BoxCollider
        bool rooted = false;
        bool active = false;
        bool oversize = false;  // listed in oversize_ instead of cells
        bool fresh = false;     // registered or reshaped since the journal was last taken
        int32_t prevInTree = kNoSlot;
        // The root of the collider's object as of its registration or its tree's last change of
        // parent: the records of one tree are chained from that root (Object::treeColliders_), so
        // a root that was only shifted reaches its boxes without walking its children.
        Object* tree = nullptr;
        CellRange cells;         // where it is listed; empty when unlisted
        int32_t firstNode = -1;  // its listings, chained through Node::ofRecord
        uint32_t stamp = 0;      // last query that looked at it
        uint64_t id = 0;         // registration order, never reused
        Rigidbody* body = nullptr;

        Record() { setEdges(nullptr); }
        // Whether a box lies in the cells this record is listed in (what rangeOf would give).
        bool inListedCells(const Bounds& b) const {
            return b.min.x >= edges[0] && b.min.x < edges[1] && b.max.x >= edges[2] && b.max.x < edges[3] &&
                   b.min.z >= edges[4] && b.min.z < edges[5] && b.max.z >= edges[6] && b.max.z < edges[7];
        }
        void setEdges(const CellRange* listed);
    };
    static_assert(offsetof(Record, fresh) < 128,
                  "a shifted tree's refresh reads two cache lines of a record");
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
    // One collider listed in one cell. The nodes of a bucket are chained both ways through `next`
    // and `prev`, and those of one record through `ofRecord`, so a record leaves its cells
    // without searching their buckets.
    struct Node {
        Collider* collider = nullptr;
        int32_t next = -1;  // in the bucket, or in the free list
        int32_t prev = -1;  // in the bucket; -1 for its first node
        uint32_t bucket = 0;
        int32_t ofRecord = -1;  // the record's next node
    };
    static constexpr int32_t kNoNode = -1;
    static constexpr uint64_t kExtentPeriod = 1024;  // steps between fittings of extent_

    // Neighbours in z take neighbouring buckets; a step in x moves by a stride near the golden
    // section of the table, so two cells share a bucket only when they lie far apart.
    uint32_t bucketOf(int32_t x, int32_t z) const {
        return (static_cast<uint32_t>(x) * stride_ + static_cast<uint32_t>(z)) & bucketMask_;
    }
    // The first node listed in the bucket of cell (x, z), or kNoNode.
    int32_t firstIn(int32_t x, int32_t z) const { return heads_[bucketOf(x, z)]; }
    CellRange rangeOf(const Bounds& b) const;
    // Computes the record's box from the transforms (the whole parent chain) and lists it again
    // where it left its cells.
    void refresh(Record& r);
    // Moves the box of a record of `root`'s tree to the root's new `position`, when the root was
    // only shifted and nothing else that the box depends on changed since its last full
    // computation (a change of the box's own shape makes the record fresh); false, changing
    // nothing, where that does not hold.
    bool shift(Record& r, const Object* root, Vec3 position);
    bool computeBounds(Record& r, Bounds& out);
    void list(Record& r, const CellRange& range);
    // Lists the record in `range` (empty: nowhere) unless it is listed there already.
    void relist(Record& r, const CellRange& range);
    void unlist(Record& r);
    void findBody(Record& r);
    // Chains the record in `slot` to the tree of its collider's object's root, or takes it out.
    void linkTree(int32_t slot);
    void unlinkTree(int32_t slot);
    // Chains the record again when its object's root is no longer the tree it is chained to.
    void findTree(int32_t slot);
    void takeMoved();
    // Refreshes the boxes on a moved object and below it, computed in full.
    void visitMoved(const Object& o, bool lookUpBodies);
    bool testRay(Record& r, const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t layerMask,
                 RaycastHit& best, uint64_t& bestId);
    void deliver(const Entry& e);
    void nextStamp();
    void periodicCheck();
    void recomputeExtent();

    void add(Collider& c);
    void remove(Collider& c);
    void reshaped(Collider& c);
    void setBucketCount(size_t bucketCount);
    void syncTransforms();
    void stepContacts();
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask);

    Scene& scene_;
    PhysicsWorld& self_;
    std::vector<Record> records_;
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
    uint64_t syncs_ = 0;
    std::vector<Collider*> fresh_;   // registered or reshaped since the journal was last taken
    uint32_t passes_ = 0;            // journal passes taken
    std::vector<Collider*> bodied_;  // colliders with a rigid body, active or not
    std::vector<Contact> contacts_;  // current contacts, sorted
    std::vector<Entry> found_;       // this step's contacts while they are being found
    std::vector<Entry> entries_;
    std::vector<Ref<Component>> receivers_;
};

}  // namespace platform
