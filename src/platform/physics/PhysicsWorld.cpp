#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace platform {
namespace {
const std::string kNoTag;

int32_t cellOf(float v) {
    float c = std::floor(v / PhysicsWorld::kCellSize);
    // Far outside any playable area; clamp so the conversion stays defined.
    c = std::clamp(c, -1.0e9f, 1.0e9f);
    return static_cast<int32_t>(c);
}

bool layerIn(int layer, uint32_t mask) {
    return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0;
}

// Entry distance of the ray into a closed box, or false when it misses or starts inside.
bool rayBox(const Vec3& o, const Vec3& d, const Bounds& b, float& tEnter, int& axis) {
    if (b.contains(o)) return false;
    float t0 = -std::numeric_limits<float>::infinity();
    float t1 = std::numeric_limits<float>::infinity();
    axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.f) {
            if (o[i] < b.min[i] || o[i] > b.max[i]) return false;
            continue;
        }
        float a = (b.min[i] - o[i]) / d[i];
        float c = (b.max[i] - o[i]) / d[i];
        if (a > c) std::swap(a, c);
        if (a > t0) {
            t0 = a;
            axis = i;
        }
        t1 = std::min(t1, c);
        if (t0 > t1) return false;
    }
    if (t0 < 0.f || axis < 0) return false;  // the box lies behind the origin
    tEnter = t0;
    return true;
}
}  // namespace

const std::string& RaycastHit::tag() const {
    return collider ? collider->object().tag() : kNoTag;
}

PhysicsWorld::PhysicsWorld(Scene& scene, size_t bucketCount)
    : impl_(std::make_unique<Impl>(scene, *this, bucketCount)) {}

PhysicsWorld::Impl::Impl(Scene& scene, PhysicsWorld& self, size_t bucketCount) : scene_(scene), self_(self) {
    setBucketCount(bucketCount);
    // Room for a busy step from the start, so the first contacts of a run do not allocate.
    found_.reserve(64);
    entries_.reserve(64);
    contacts_.reserve(64);
    receivers_.reserve(16);
}

PhysicsWorld::~PhysicsWorld() {
    for (Impl::Record& r : impl_->records_) {
        if (r.tree) r.tree->setTreeColliders(0);
        r.collider->world_ = nullptr;
        r.collider->nextOnObject_ = nullptr;
        r.collider->object().colliders_ = nullptr;
        r.collider->object().countColliders(-1);
    }
}

size_t PhysicsWorld::colliderCount() const {
    return impl_->records_.size();
}
size_t PhysicsWorld::contactCount() const {
    return impl_->contacts_.size();
}
size_t PhysicsWorld::lastRebinCount() const {
    return impl_->lastRebins_;
}
size_t PhysicsWorld::bucketCount() const {
    return impl_->heads_.size();
}
size_t PhysicsWorld::listingCount() const {
    return impl_->listings_;
}
size_t PhysicsWorld::listingCapacity() const {
    return impl_->nodes_.capacity();
}
void PhysicsWorld::bodiesChanged() {
    impl_->bodiesDirty_ = true;
}
void PhysicsWorld::add(Collider& c) {
    impl_->add(c);
}
void PhysicsWorld::remove(Collider& c) {
    impl_->remove(c);
}
void PhysicsWorld::reshaped(Collider& c) {
    impl_->reshaped(c);
}
void PhysicsWorld::setBucketCount(size_t bucketCount) {
    impl_->setBucketCount(bucketCount);
}
void PhysicsWorld::syncTransforms() {
    impl_->syncTransforms();
}
void PhysicsWorld::stepContacts() {
    impl_->stepContacts();
}
bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           uint32_t layerMask) {
    return impl_->raycast(origin, direction, maxDistance, hit, layerMask);
}

// --- registration ------------------------------------------------------------------------------

void PhysicsWorld::Impl::add(Collider& c) {
    if (c.world_) return;
    c.world_ = &self_;
    c.slot_ = static_cast<uint32_t>(records_.size());
    Record r;
    r.collider = &c;
    r.isBox = dynamic_cast<const BoxCollider*>(&c) != nullptr;
    r.id = nextId_++;
    r.fresh = true;
    records_.push_back(r);
    Collider*& head = c.object().colliders_;
    c.nextOnObject_ = head;
    head = &c;
    c.object().countColliders(1);
    fresh_.push_back(&c);
    linkTree(static_cast<int32_t>(c.slot_));
    findBody(records_.back());
    refresh(records_.back());
}

// Like a collider that has just registered, a reshaped one is computed in full at the next pass.
void PhysicsWorld::Impl::reshaped(Collider& c) {
    if (c.world_ != &self_) return;
    Record& r = records_[c.slot_];
    if (r.fresh) return;
    r.fresh = true;
    fresh_.push_back(&c);
}

void PhysicsWorld::Impl::remove(Collider& c) {
    if (c.world_ != &self_) return;
    uint32_t slot = c.slot_;
    Record& r = records_[slot];
    unlist(r);
    if (r.fresh) std::erase(fresh_, &c);
    if (r.body) std::erase(bodied_, &c);
    for (Collider** link = &c.object().colliders_; *link; link = &(*link)->nextOnObject_)
        if (*link == &c) {
            *link = c.nextOnObject_;
            break;
        }
    c.nextOnObject_ = nullptr;
    c.world_ = nullptr;
    c.object().countColliders(-1);
    unlinkTree(static_cast<int32_t>(slot));
    const auto last = static_cast<int32_t>(records_.size() - 1);
    if (static_cast<int32_t>(slot) != last) {
        // The last record takes the freed slot: its neighbours in its tree's chain follow.
        Record& moved = records_[slot];
        moved = records_.back();
        moved.collider->slot_ = slot;
        if (moved.prevInTree != kNoSlot)
            records_[static_cast<size_t>(moved.prevInTree)].nextInTree = static_cast<int32_t>(slot);
        else if (moved.tree)
            moved.tree->setTreeColliders(slot + 1);
        if (moved.nextInTree != kNoSlot)
            records_[static_cast<size_t>(moved.nextInTree)].prevInTree = static_cast<int32_t>(slot);
    }
    records_.pop_back();
}

namespace {
Object& rootOf(Object& o) {
    Object* root = &o;
    while (root->parent()) root = root->parent();
    return *root;
}
}  // namespace

void PhysicsWorld::Impl::linkTree(int32_t slot) {
    Record& r = records_[static_cast<size_t>(slot)];
    Object* root = &rootOf(r.collider->object());
    r.tree = root;
    r.prevInTree = kNoSlot;
    r.nextInTree = static_cast<int32_t>(root->treeColliders_) - 1;
    if (r.nextInTree != kNoSlot) records_[static_cast<size_t>(r.nextInTree)].prevInTree = slot;
    root->setTreeColliders(static_cast<uint32_t>(slot) + 1);
    // The box was carried up to the old root, if any: the next refresh computes it in full.
    r.rooted = false;
}

void PhysicsWorld::Impl::unlinkTree(int32_t slot) {
    Record& r = records_[static_cast<size_t>(slot)];
    if (!r.tree) return;
    if (r.prevInTree != kNoSlot)
        records_[static_cast<size_t>(r.prevInTree)].nextInTree = r.nextInTree;
    else
        r.tree->setTreeColliders(static_cast<uint32_t>(r.nextInTree + 1));
    if (r.nextInTree != kNoSlot) records_[static_cast<size_t>(r.nextInTree)].prevInTree = r.prevInTree;
    r.tree = nullptr;
    r.prevInTree = r.nextInTree = kNoSlot;
}

void PhysicsWorld::Impl::findTree(int32_t slot) {
    const Record& r = records_[static_cast<size_t>(slot)];
    if (&rootOf(r.collider->object()) == r.tree) return;
    unlinkTree(slot);
    linkTree(slot);
}

void PhysicsWorld::Impl::findBody(Record& r) {
    Rigidbody* body = r.collider->attachedRigidbody();
    if (body == r.body) return;
    if (!r.body)
        bodied_.push_back(r.collider);
    else if (!body)
        std::erase(bodied_, r.collider);
    r.body = body;
}

// The records of a shifted tree take this way, inlined into the journal pass: the root's new
// position is the last step of the full computation, so the box is the same to the bit.
inline bool PhysicsWorld::Impl::shift(Record& r, const Object* root, Vec3 position) {
    if (!r.rooted || !r.active || r.tree != root) return false;
    const Vec3 c = r.rootCenter + position;
    const Bounds b{c - r.halfSize, c + r.halfSize};
    if (b == r.bounds) return true;
    // A sum of finite values may overflow, never the other way round: an overflow only takes the
    // exact way.
    if (!std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z)) return false;
    r.bounds = b;
    // Most moves stay in the same cells: tell that from the cell edges, without dividing.
    if (!r.inListedCells(b)) relist(r, rangeOf(b));
    return true;
}

void PhysicsWorld::Impl::takeMoved() {
    const std::vector<Scene::Moved>& moved = scene_.movedObjects();
    if (moved.empty() && fresh_.empty() && !bodiesDirty_) return;
    if (++passes_ == 0) {  // the pass count wrapped: no record may look refreshed in this pass
        for (Record& r : records_) r.refreshedAt = 0;
        passes_ = 1;
    }
    if (bodiesDirty_) {
        bodiesDirty_ = false;
        for (Record& r : records_) findBody(r);
    }
    for (Collider* c : fresh_) {
        Record& r = records_[c->slot_];
        r.fresh = false;
        r.refreshedAt = passes_;
        refresh(r);
    }
    fresh_.clear();
    // A root that was only shifted (and was a root when first marked, so it did not change parent
    // since) moves the boxes of its tree by its new position, unless something below it changed
    // too. Every other moved object first has the boxes on it and below it computed in full,
    // which takes care of the boxes under a changed object in a shifted tree; then the shifted
    // trees take their remaining boxes from their chains, without walking their children.
    constexpr uint8_t kShifted = Object::kMovedTransform | Object::kMovedTranslation;
    // Entries may be destroyed objects whose memory is still held; their colliders have left.
    for (const Scene::Moved& m : moved) {
        if (m.root && m.marks == kShifted) continue;
        const Object& o = *m.object;
        if (o.destroyed() || o.collidersBelow_ == 0) continue;
        visitMoved(o, (m.marks & Object::kMovedParent) != 0);
    }
    // The entry carries the root's position and its tree's chain: the objects themselves are not
    // read. A destroyed root's colliders have left, so its chain is empty.
    for (const Scene::Moved& m : moved) {
        if (!m.root || m.marks != kShifted) continue;
        for (int32_t slot = static_cast<int32_t>(m.tree) - 1; slot != kNoSlot;) {
            Record& r = records_[static_cast<size_t>(slot)];
            slot = r.nextInTree;
            if (r.refreshedAt == passes_) continue;
            r.refreshedAt = passes_;
            if (!shift(r, m.object, m.position)) refresh(r);
        }
    }
    scene_.clearMoved();
}

void PhysicsWorld::Impl::visitMoved(const Object& o, bool lookUpBodies) {
    for (Collider* c = o.colliders_; c; c = c->nextOnObject_) {
        if (lookUpBodies) {
            findTree(static_cast<int32_t>(c->slot_));
            findBody(records_[c->slot_]);
        }
        Record& r = records_[c->slot_];
        if (r.refreshedAt == passes_) continue;
        r.refreshedAt = passes_;
        refresh(r);
    }
    for (const Object* child : o.children())
        if (child->collidersBelow_ != 0) visitMoved(*child, lookUpBodies);
}

// --- broad phase -------------------------------------------------------------------------------

void PhysicsWorld::Impl::Record::setEdges(const CellRange* listed) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Cell edges are whole multiples of the cell size, exact in float for the four million cells
    // about the origin.
    constexpr int32_t kExact = 1 << 22;
    auto exact = [](int32_t c) { return c > -kExact && c < kExact; };
    if (!listed || !exact(listed->x0) || !exact(listed->x1) || !exact(listed->z0) || !exact(listed->z1)) {
        std::fill(std::begin(edges), std::end(edges), kNaN);
        return;
    }
    const int32_t corners[4] = {listed->x0, listed->x1, listed->z0, listed->z1};
    for (int i = 0; i < 4; ++i) {
        edges[2 * i] = static_cast<float>(corners[i]) * kCellSize;
        edges[2 * i + 1] = static_cast<float>(corners[i] + 1) * kCellSize;
    }
}

PhysicsWorld::Impl::CellRange PhysicsWorld::Impl::rangeOf(const Bounds& b) const {
    return {cellOf(b.min.x), cellOf(b.min.z), cellOf(b.max.x), cellOf(b.max.z)};
}

void PhysicsWorld::Impl::list(Record& r, const CellRange& range) {
    int64_t cellsCovered = (int64_t(range.x1) - range.x0 + 1) * (int64_t(range.z1) - range.z0 + 1);
    if (cellsCovered > kMaxListedCells) {
        oversize_.push_back(r.collider);
        r.oversize = true;
        r.cells = range;
        r.setEdges(nullptr);
        return;
    }
    r.firstNode = kNoNode;
    for (int32_t x = range.x0; x <= range.x1; ++x)
        for (int32_t z = range.z0; z <= range.z1; ++z) {
            int32_t n = freeNode_;
            if (n != kNoNode) {
                freeNode_ = nodes_[static_cast<size_t>(n)].next;
            } else {
                n = static_cast<int32_t>(nodes_.size());
                nodes_.emplace_back();
            }
            const uint32_t bucket = bucketOf(x, z);
            int32_t& head = heads_[bucket];
            if (head != kNoNode) nodes_[static_cast<size_t>(head)].prev = n;
            nodes_[static_cast<size_t>(n)] = Node{r.collider, head, kNoNode, bucket, r.firstNode};
            head = n;
            r.firstNode = n;
            ++listings_;
        }
    r.cells = range;
    r.setEdges(&range);
    extent_.include(range);
}

void PhysicsWorld::Impl::unlist(Record& r) {
    if (r.oversize) {
        std::erase(oversize_, r.collider);
    } else {
        // The record's own listings, each taken out of its bucket where it stands.
        for (int32_t n = r.firstNode; n != kNoNode;) {
            Node& node = nodes_[static_cast<size_t>(n)];
            if (node.prev != kNoNode)
                nodes_[static_cast<size_t>(node.prev)].next = node.next;
            else
                heads_[node.bucket] = node.next;
            if (node.next != kNoNode) nodes_[static_cast<size_t>(node.next)].prev = node.prev;
            const int32_t following = node.ofRecord;
            node = Node{nullptr, freeNode_};
            freeNode_ = n;
            --listings_;
            n = following;
        }
    }
    r.firstNode = kNoNode;
    r.oversize = false;
    r.cells = CellRange{};
    r.setEdges(nullptr);
}

void PhysicsWorld::Impl::setBucketCount(size_t bucketCount) {
    size_t n = 16;
    while (n < bucketCount && n < (size_t{1} << 30)) n *= 2;
    heads_.assign(n, kNoNode);
    bucketMask_ = static_cast<uint32_t>(n - 1);
    // An odd stride near n times the golden section: the multiples of such a stride stay far
    // from every multiple of n for longest, which keeps nearby cells in buckets of their own.
    stride_ = static_cast<uint32_t>(static_cast<double>(n) * 0.6180339887498949) | 1u;
    nodes_.clear();
    freeNode_ = kNoNode;
    listings_ = 0;
    nodes_.reserve(n);
    extent_ = CellRange{};
    for (Record& r : records_) {
        if (r.oversize || r.cells.empty()) continue;
        const CellRange range = r.cells;
        list(r, range);
    }
}

bool PhysicsWorld::Impl::computeBounds(Record& r, Bounds& out) {
    r.rooted = false;
    if (!r.isBox) return r.collider->activeWorldBounds(out);
    // BoxCollider's own computation, step for step, keeping what stands below the root.
    const BoxCollider& box = static_cast<const BoxCollider&>(*r.collider);
    const Object& obj = box.object();
    if (obj.destroyed() || obj.isTemplate()) return false;
    Vec3 c = box.center();
    Vec3 h = glm::abs(box.size()) * 0.5f;
    for (const Object* o = &obj; o; o = o->parent()) {
        if (!o->activeSelf()) return false;
        const Transform& t = o->transform();
        const Quat q = t.localRotation();
        const Vec3 s = t.localScale();
        if (q.w == 1.f) {
            c = c * s;
            h = h * glm::abs(s);
        } else {
            glm::mat3 m = glm::mat3_cast(q);
            m[0] *= s.x;
            m[1] *= s.y;
            m[2] *= s.z;
            c = m * c;
            h = Vec3{std::abs(m[0][0]) * h.x + std::abs(m[1][0]) * h.y + std::abs(m[2][0]) * h.z,
                     std::abs(m[0][1]) * h.x + std::abs(m[1][1]) * h.y + std::abs(m[2][1]) * h.z,
                     std::abs(m[0][2]) * h.x + std::abs(m[1][2]) * h.y + std::abs(m[2][2]) * h.z};
        }
        if (!o->parent() && o == r.tree) {
            r.rooted = true;
            r.rootCenter = c;
            r.halfSize = h;
        }
        c = c + t.localPosition();
    }
    out = {c - h, c + h};
    return true;
}

void PhysicsWorld::Impl::refresh(Record& r) {
    Bounds b;
    bool active = computeBounds(r, b);
    if (!active) b = Bounds{};
    if (active == r.active && (!active || b == r.bounds)) return;
    if (active && !b.finite()) {  // a broken transform must not poison the grid
        active = false;
        b = Bounds{};
        if (!r.active) return;
    }
    r.active = active;
    r.bounds = b;
    // Most moves stay in the same cells: tell that from the cell edges, without dividing.
    if (active && r.inListedCells(b)) return;
    relist(r, active ? rangeOf(b) : CellRange{});
}

void PhysicsWorld::Impl::relist(Record& r, const CellRange& range) {
    const bool listed = r.oversize || !r.cells.empty();
    if (listed && !range.empty() && range == r.cells) return;
    unlist(r);
    if (!range.empty()) list(r, range);
    ++lastRebins_;
}

void PhysicsWorld::Impl::recomputeExtent() {
    extent_ = CellRange{};
    for (const Record& r : records_) {
        if (r.oversize || r.cells.empty()) continue;
        extent_.include(r.cells);
    }
}

void PhysicsWorld::Impl::periodicCheck() {
    // The extent only grows as colliders are listed; a run goes forward, so draw it in now and
    // then to keep long rays from walking ground that was left behind.
    if (++syncs_ % kExtentPeriod == 0) recomputeExtent();
}

void PhysicsWorld::Impl::syncTransforms() {
    periodicCheck();
    lastRebins_ = 0;
    takeMoved();
    for (Record& r : records_) refresh(r);
}

void PhysicsWorld::Impl::nextStamp() {
    if (++stamp_ == 0) {
        for (Record& r : records_) r.stamp = 0;
        stamp_ = 1;
    }
}

// --- ray casts ---------------------------------------------------------------------------------

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) {
    return raycast(origin, direction, maxDistance, hit, kDefaultRaycastLayers);
}

bool PhysicsWorld::Impl::testRay(Record& r, const Vec3& origin, const Vec3& dir, float maxDistance,
                                 uint32_t layerMask, RaycastHit& best, uint64_t& bestId) {
    if (r.stamp == stamp_) return false;
    r.stamp = stamp_;
    const Collider& c = *r.collider;
    Bounds b;
    if (!layerIn(c.object().layer(), layerMask) || !c.activeWorldBounds(b)) return false;
    float t = 0.f;
    int axis = 0;
    if (!rayBox(origin, dir, b, t, axis) || t > maxDistance) return false;
    if (best.collider && (t > best.distance || (t == best.distance && r.id > bestId))) return false;
    best.collider = r.collider;
    best.distance = t;
    best.point = origin + dir * t;
    best.normal = Vec3(0.f);
    best.normal[axis] = dir[axis] > 0.f ? -1.f : 1.f;
    bestId = r.id;
    return true;
}

bool PhysicsWorld::Impl::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                                 uint32_t layerMask) {
    hit = RaycastHit{};
    float len = length(direction);
    if (!(len > 0.f) || !std::isfinite(len) || !(maxDistance >= 0.f) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return false;
    Vec3 d = direction / len;
    takeMoved();
    nextStamp();
    RaycastHit best;
    uint64_t bestId = 0;
    for (Collider* c : oversize_)
        testRay(records_[c->slot_], origin, d, maxDistance, layerMask, best, bestId);

    if (!extent_.empty()) {
        // Clip the ray to the used part of the grid (on x and z), so that a ray of unlimited
        // length walks only the cells that could hold something.
        float tStart = 0.f;
        float tEnd = maxDistance;
        const float lo[2] = {extent_.x0 * kCellSize, extent_.z0 * kCellSize};
        const float hi[2] = {(extent_.x1 + 1) * kCellSize, (extent_.z1 + 1) * kCellSize};
        const float o2[2] = {origin.x, origin.z};
        const float d2[2] = {d.x, d.z};
        bool inside = true;
        for (int i = 0; i < 2 && inside; ++i) {
            if (d2[i] == 0.f) {
                inside = o2[i] >= lo[i] && o2[i] <= hi[i];
                continue;
            }
            float a = (lo[i] - o2[i]) / d2[i];
            float b = (hi[i] - o2[i]) / d2[i];
            if (a > b) std::swap(a, b);
            tStart = std::max(tStart, a);
            tEnd = std::min(tEnd, b);
            inside = tStart <= tEnd;
        }
        if (inside) {
            // Walk the cells the ray crosses, nearest first; stop once a hit lies before the
            // next cell boundary.
            float px = origin.x + d.x * tStart;
            float pz = origin.z + d.z * tStart;
            int32_t cx = cellOf(px);
            int32_t cz = cellOf(pz);
            const int32_t stepX = d.x > 0.f ? 1 : (d.x < 0.f ? -1 : 0);
            const int32_t stepZ = d.z > 0.f ? 1 : (d.z < 0.f ? -1 : 0);
            constexpr float kInf = std::numeric_limits<float>::infinity();
            float tMaxX = stepX ? tStart + ((cx + (stepX > 0)) * kCellSize - px) / d.x : kInf;
            float tMaxZ = stepZ ? tStart + ((cz + (stepZ > 0)) * kCellSize - pz) / d.z : kInf;
            const float tDeltaX = stepX ? kCellSize / std::abs(d.x) : kInf;
            const float tDeltaZ = stepZ ? kCellSize / std::abs(d.z) : kInf;
            for (int guardSteps = 0; guardSteps < 1 << 20; ++guardSteps) {
                for (int32_t n = firstIn(cx, cz); n != kNoNode; n = nodes_[static_cast<size_t>(n)].next)
                    testRay(records_[nodes_[static_cast<size_t>(n)].collider->slot_], origin, d, maxDistance,
                            layerMask, best, bestId);
                float exit = std::min(tMaxX, tMaxZ);
                if (exit > tEnd || (best.collider && best.distance < exit)) break;
                if (tMaxX < tMaxZ) {
                    cx += stepX;
                    tMaxX += tDeltaX;
                } else {
                    cz += stepZ;
                    tMaxZ += tDeltaZ;
                }
            }
        }
    }
    if (!best.collider) return false;
    hit = best;
    return true;
}

// --- contacts ----------------------------------------------------------------------------------

void PhysicsWorld::runStage(FrameStage stage) {
    if (stage == FrameStage::PhysicsContacts) stepContacts();
}

void PhysicsWorld::Impl::stepContacts() {
    periodicCheck();
    lastRebins_ = 0;
    takeMoved();
    found_.clear();
    for (Collider* body : bodied_) {
        Record& a = records_[body->slot_];
        if (!a.active) continue;
        nextStamp();
        a.stamp = stamp_;
        auto consider = [&](Collider* other) {
            Record& b = records_[other->slot_];
            if (b.stamp == stamp_) return;
            b.stamp = stamp_;
            if (!b.active || !(a.collider->isTrigger || other->isTrigger)) return;
            if (b.body == a.body || &other->object() == &a.collider->object()) return;
            if (!a.bounds.overlaps(b.bounds)) return;
            Record* lo = &a;
            Record* hi = &b;
            if (hi->id < lo->id) std::swap(lo, hi);
            Collider* first = lo->collider;
            Collider* second = hi->collider;
            if (!first->isTrigger) std::swap(first, second);
            found_.push_back({{lo->id, hi->id}, first, second});
        };
        for (Collider* c : oversize_) consider(c);
        if (a.oversize) {
            // A huge body meets everything listed; rare enough to pay for.
            for (Record& b : records_) consider(b.collider);
        } else {
            for (int32_t x = a.cells.x0; x <= a.cells.x1; ++x)
                for (int32_t z = a.cells.z0; z <= a.cells.z1; ++z) {
                    for (int32_t n = firstIn(x, z); n != kNoNode; n = nodes_[static_cast<size_t>(n)].next)
                        consider(nodes_[static_cast<size_t>(n)].collider);
                }
        }
    }
    std::sort(found_.begin(), found_.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
    found_.erase(std::unique(found_.begin(), found_.end(),
                             [](const Entry& x, const Entry& y) { return x.key == y.key; }),
                 found_.end());

    entries_.clear();
    auto prev = contacts_.begin();
    for (const Entry& e : found_) {
        while (prev != contacts_.end() && *prev < e.key) ++prev;
        if (prev == contacts_.end() || !(*prev == e.key)) entries_.push_back(e);
    }
    contacts_.clear();
    for (const Entry& e : found_) contacts_.push_back(e.key);

    for (const Entry& e : entries_) deliver(e);
}

void PhysicsWorld::Impl::deliver(const Entry& e) {
    // Colliders destroyed by an earlier receiver are still in memory until the frame ends, but
    // must no longer take part.
    auto deliverTo = [&](Collider* receiverSide, Collider* other) {
        if (!receiverSide->alive() || !other->alive()) return;
        receivers_.clear();
        for (const auto& c : receiverSide->object().components())
            receivers_.push_back(Ref<Component>(c.get()));
        for (size_t i = 0; i < receivers_.size(); ++i) {
            Component* comp = receivers_[i].get();
            if (!comp || !other->alive()) continue;
            scene_.guard(comp, "onTriggerEnter", [&] { comp->onTriggerEnter(*other); });
        }
    };
    deliverTo(e.first, e.second);
    deliverTo(e.second, e.first);
}

}  // namespace platform
