// The physics world's insides, private to the physics folder: the broad-phase grid and its pool
// of listings, one record per collider (contiguous, so a step walks memory in order), what it
// keeps of the objects that hold colliders, the contact lists and the reader of the scene's
// moved-objects journal. PhysicsWorld.h describes
// what they do; this header says how.
#pragma once

#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace platform {

struct PhysicsWorld::Impl {
    Impl(Scene& scene, PhysicsWorld& self, size_t bucketCount);

    static constexpr int32_t kNoSlot = -1;
    static constexpr int32_t kNoHolder = -1;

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
    // One record per collider. What a journal pass reads of a record of a tree whose root was
    // only shifted comes first; the rest is read by contact steps, ray casts, re-listing and full
    // computations.
    struct alignas(64) Record {
        // Where the root of the collider's tree may stand (x, y and z, each from, to: both
        // included) with the box still in the cells it is listed in and finite: while the box is
        // active, `rooted` and listed cell by cell. Everywhere while it is not active in the
        // hierarchy (no shift changes that), NaN otherwise, which no position passes.
        // Conservative: near a cell edge the pass computes the box and asks the edges.
        float stay[6];
        uint32_t refreshedAt = 0;  // the journal pass that last computed its box in full
        // The next record of the same tree (see `tree`), or kNoSlot.
        int32_t nextInTree = kNoSlot;
        // The box carried up to just below its tree's root object (the root's rotation and scale
        // applied, not its position) at the last full computation, while `rooted` holds: the box
        // is then rootCenter + the root's local position -/+ halfSize, the last step of the full
        // computation, so a move of the root by translation alone changes nothing here and the
        // box is the same to the bit.
        Vec3 rootCenter{0.f};
        Vec3 halfSize{0.f};
        bool rooted = false;
        bool active = false;
        bool broken = false;    // inactive because its box was not finite
        bool isBox = false;     // the collider is a BoxCollider
        bool oversize = false;  // listed in oversize_ instead of cells
        bool fresh = false;     // registered or reshaped since the journal was last taken
        // The holder of the root of the collider's object as of its registration or its tree's
        // last change of parent: the records of one tree are chained from there, so a root that
        // was only shifted reaches its boxes without walking its children; kNoHolder while
        // unchained.
        int32_t tree = kNoHolder;
        // The box while not `rooted`, as of the last full computation.
        Bounds bounds;
        // While `rooted`: the root of the tree, whose local position its box follows (see
        // rootCenter); valid after every pass, which takes every change of parent into account.
        const Object* root = nullptr;
        // Where the box's min and max may lie on x and on z (from, below) and stay in the cells it
        // is listed in; NaN, which no box passes, while it is unlisted or kept with the oversize
        // boxes, or where a cell edge is not exact in float (far outside any world).
        float edges[8];
        Collider* collider = nullptr;
        int32_t prevInTree = kNoSlot;
        CellRange cells;         // where it is listed; empty when unlisted
        int32_t firstNode = -1;  // its listings, chained through Node::ofRecord
        uint32_t stamp = 0;      // last query that looked at it
        uint64_t id = 0;         // registration order, never reused
        Rigidbody* body = nullptr;

        Record() {
            setEdges(nullptr);
            std::fill(std::begin(stay), std::end(stay), std::numeric_limits<float>::quiet_NaN());
        }
        // Whether a box lies in the cells this record is listed in (what rangeOf would give).
        bool inListedCells(const Bounds& b) const {
            return b.min.x >= edges[0] && b.min.x < edges[1] && b.max.x >= edges[2] && b.max.x < edges[3] &&
                   b.min.z >= edges[4] && b.min.z < edges[5] && b.max.z >= edges[6] && b.max.z < edges[7];
        }
        bool staysAt(const Vec3& p) const { return staysIn(stay, p); }
        void setEdges(const CellRange* listed);
    };
    static void setEverywhere(float (&stay)[6]) {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        for (int i = 0; i < 6; i += 2) {
            stay[i] = -kInf;
            stay[i + 1] = kInf;
        }
    }
    // Whether a root standing at `p` is inside a stretch (see Record::stay).
    static bool staysIn(const float (&stay)[6], const Vec3& p) {
        return p.x >= stay[0] && p.x <= stay[1] && p.z >= stay[4] && p.z <= stay[5] && p.y >= stay[2] &&
               p.y <= stay[3];
    }
    // What the world keeps of an object that holds colliders or is the root of a tree that does,
    // keyed by the object's stable id (the slot and generation of its liveness handle): what the
    // pass over a shifted root reads, half a cache line, and beside it (HolderRest) the rest.
    struct alignas(32) Holder {
        uint32_t generation = 0;     // 0 while the holder is free
        int32_t treeHead = kNoSlot;  // as a root: the first record of its tree's colliders
        // Where the root may stand with every box of its tree staying where it is listed: within
        // the stretch of each of its records (narrowed at once when one changes, drawn out again
        // when a pass walks the tree).
        float stay[6];

        Holder() { setEverywhere(stay); }
    };
    static_assert(sizeof(Holder) == 32, "two holders share a cache line");
    struct HolderRest {
        uint32_t slot = 0;
        int32_t nextFree = kNoHolder;   // in the free list
        Collider* colliders = nullptr;  // registered on the object, chained through nextOnObject_
    };
    bool inUse(int32_t holder) const {
        return holders_[static_cast<size_t>(holder)].treeHead != kNoSlot ||
               holderRest_[static_cast<size_t>(holder)].colliders != nullptr;
    }
    // Narrows a stretch to lie within another as well; NaN in either gives NaN (a sum with NaN
    // is NaN, and an end of a stretch is never infinite the wrong way, so the sum is NaN only
    // then).
    static void narrow(float (&into)[6], const float (&other)[6]) {
        for (int i = 0; i < 6; i += 2) {
            const float lo = other[i], hi = other[i + 1];
            const bool nan = std::isnan(lo + into[i]) || std::isnan(hi + into[i + 1]);
            into[i] = nan ? std::numeric_limits<float>::quiet_NaN() : std::max(into[i], lo);
            into[i + 1] = nan ? std::numeric_limits<float>::quiet_NaN() : std::min(into[i + 1], hi);
        }
    }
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
    // Re-lists the box of a record of a tree whose root was only shifted to `position` where it
    // left its cells, when it was computed in full relative to that root and stays finite; false,
    // changing nothing, where that does not hold (the caller then computes it in full).
    bool shift(Record& r, Vec3 position);
    // The world box of an active record.
    static Bounds boxOf(const Record& r) {
        if (!r.rooted) return r.bounds;
        const Vec3 c = r.rootCenter + r.root->transform().localPosition();
        return {c - r.halfSize, c + r.halfSize};
    }
    // Works the record's stretch out again (Record::stay) and narrows its tree's to it.
    void setStay(Record& r);
    void workOutStay(Record& r);
    bool computeBounds(Record& r, Bounds& out);
    void list(Record& r, const CellRange& range);
    // Lists the record in `range` (empty: nowhere) unless it is listed there already.
    void relist(Record& r, const CellRange& range);
    void unlist(Record& r);
    void findBody(Record& r);
    // The holder of an object by its stable id, or kNoHolder.
    int32_t holderOf(uint32_t slot, uint32_t generation) const {
        if (slot >= bySlot_.size()) return kNoHolder;
        const int32_t h = bySlot_[slot] - 1;
        return h != kNoHolder && holders_[static_cast<size_t>(h)].generation == generation ? h : kNoHolder;
    }
    int32_t holderOf(const Object& o) const;
    // The holder of an object, made if it has none.
    int32_t holderFor(const Object& o);
    // Gives the holder back once it holds nothing.
    void releaseIfUnused(int32_t holder);
    bool isHolderOf(int32_t holder, const Object& o) const;
    // Chains the record in `slot` to the tree of its collider's object's root, or takes it out.
    void linkTree(int32_t slot);
    void unlinkTree(int32_t slot);
    // Chains the record again when its object's root is no longer the tree it is chained to.
    void findTree(int32_t slot);
    void takeMoved();
    // A shifted root whose stand left its tree's stretch: each record's box is checked, moved to
    // other cells or computed in full where needed, and the tree's stretch drawn out again.
    void walkShifted(int32_t holder, Vec3 position);
    // A journal entry other than a root's mere shift: the boxes on the object and below it are
    // computed in full.
    void visitChanged(const Scene::Moved& m);
    // Refreshes the boxes on an object and on every object below it, computed in full.
    void visitTree(const Object& o, bool lookUpBodies);
    // Computes a record's box in full, once per pass.
    void refreshOnce(Record& r) {
        if (r.refreshedAt == passes_) return;
        r.refreshedAt = passes_;
        refresh(r);
    }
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
    std::vector<Holder> holders_;
    std::vector<HolderRest> holderRest_;  // beside holders_
    std::vector<int32_t> bySlot_;         // by liveness slot: the holder + 1, or 0
    int32_t freeHolder_ = kNoHolder;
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
