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
        r.collider->world_ = nullptr;
        r.collider->nextOnObject_ = nullptr;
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
    HolderRest& holder = holderRest_[static_cast<size_t>(holderFor(c.object()))];
    c.nextOnObject_ = holder.colliders;
    holder.colliders = &c;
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
    const int32_t holder = holderOf(c.object());
    if (holder != kNoHolder) {
        for (Collider** link = &holderRest_[static_cast<size_t>(holder)].colliders; *link;
             link = &(*link)->nextOnObject_)
            if (*link == &c) {
                *link = c.nextOnObject_;
                break;
            }
    }
    c.nextOnObject_ = nullptr;
    c.world_ = nullptr;
    unlinkTree(static_cast<int32_t>(slot));
    releaseIfUnused(holder);
    const auto last = static_cast<int32_t>(records_.size() - 1);
    if (static_cast<int32_t>(slot) != last) {
        // The last record takes the freed slot: its neighbours in its tree's chain follow.
        Record& moved = records_[slot];
        moved = records_.back();
        moved.collider->slot_ = slot;
        if (moved.prevInTree != kNoSlot)
            records_[static_cast<size_t>(moved.prevInTree)].nextInTree = static_cast<int32_t>(slot);
        else if (moved.tree != kNoHolder)
            holders_[static_cast<size_t>(moved.tree)].treeHead = static_cast<int32_t>(slot);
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

int32_t PhysicsWorld::Impl::holderOf(const Object& o) const {
    const LiveHandle id = o.liveHandle();
    return holderOf(id.slot, id.generation);
}

bool PhysicsWorld::Impl::isHolderOf(int32_t holder, const Object& o) const {
    if (holder == kNoHolder) return false;
    const LiveHandle id = o.liveHandle();
    return holderRest_[static_cast<size_t>(holder)].slot == id.slot &&
           holders_[static_cast<size_t>(holder)].generation == id.generation;
}

int32_t PhysicsWorld::Impl::holderFor(const Object& o) {
    const int32_t found = holderOf(o);
    if (found != kNoHolder) return found;
    int32_t h = freeHolder_;
    if (h != kNoHolder) {
        freeHolder_ = holderRest_[static_cast<size_t>(h)].nextFree;
    } else {
        h = static_cast<int32_t>(holders_.size());
        holders_.emplace_back();
        holderRest_.emplace_back();
    }
    const LiveHandle id = o.liveHandle();
    holders_[static_cast<size_t>(h)] = Holder{};
    holders_[static_cast<size_t>(h)].generation = id.generation;
    holderRest_[static_cast<size_t>(h)] = HolderRest{id.slot};
    if (id.slot >= bySlot_.size()) bySlot_.resize(std::max<size_t>(id.slot + 1, bySlot_.size() * 2), 0);
    // A slot still naming a holder of an object gone before: that holder keeps only records
    // waiting to be chained again (their objects changed parent), and no longer answers to the
    // slot.
    bySlot_[id.slot] = h + 1;
    return h;
}

void PhysicsWorld::Impl::releaseIfUnused(int32_t holder) {
    if (holder == kNoHolder) return;
    // Given back already, or still holding.
    if (holders_[static_cast<size_t>(holder)].generation == 0 || inUse(holder)) return;
    HolderRest& rest = holderRest_[static_cast<size_t>(holder)];
    if (rest.slot < bySlot_.size() && bySlot_[rest.slot] == holder + 1) bySlot_[rest.slot] = 0;
    holders_[static_cast<size_t>(holder)] = Holder{};
    rest = HolderRest{};
    rest.nextFree = freeHolder_;
    freeHolder_ = holder;
}

namespace {
const Object& rootOf(const Object& o) {
    const Object* root = &o;
    while (root->parent()) root = root->parent();
    return *root;
}
}  // namespace

void PhysicsWorld::Impl::linkTree(int32_t slot) {
    const int32_t tree = holderFor(rootOf(records_[static_cast<size_t>(slot)].collider->object()));
    Record& r = records_[static_cast<size_t>(slot)];
    Holder& root = holders_[static_cast<size_t>(tree)];
    r.tree = tree;
    r.prevInTree = kNoSlot;
    r.nextInTree = root.treeHead;
    if (r.nextInTree != kNoSlot) records_[static_cast<size_t>(r.nextInTree)].prevInTree = slot;
    root.treeHead = slot;
    // The box was carried up to the old root, if any: the next refresh computes it in full.
    r.rooted = false;
    setStay(r);
}

void PhysicsWorld::Impl::unlinkTree(int32_t slot) {
    Record& r = records_[static_cast<size_t>(slot)];
    if (r.tree == kNoHolder) return;
    const int32_t tree = r.tree;
    if (r.prevInTree != kNoSlot)
        records_[static_cast<size_t>(r.prevInTree)].nextInTree = r.nextInTree;
    else
        holders_[static_cast<size_t>(tree)].treeHead = r.nextInTree;
    if (r.nextInTree != kNoSlot) records_[static_cast<size_t>(r.nextInTree)].prevInTree = r.prevInTree;
    r.tree = kNoHolder;
    r.prevInTree = r.nextInTree = kNoSlot;
    releaseIfUnused(tree);
}

void PhysicsWorld::Impl::findTree(int32_t slot) {
    const Record& r = records_[static_cast<size_t>(slot)];
    if (isHolderOf(r.tree, rootOf(r.collider->object()))) return;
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

// A record of a shifted tree whose root left the stretch where its box keeps its cells (or
// whose box was not computed relative to that root) takes this way.
bool PhysicsWorld::Impl::shift(Record& r, Vec3 position) {
    if (!r.rooted || !r.active) return false;
    const Vec3 c = r.rootCenter + position;
    const Bounds b{c - r.halfSize, c + r.halfSize};
    // A sum of finite values may overflow, never the other way round: an overflow only takes the
    // exact way.
    if (!std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z)) return false;
    // Most moves stay in the same cells: tell that from the cell edges, without dividing.
    if (!r.inListedCells(b)) {
        relist(r, rangeOf(b));
        setStay(r);
    }
    return true;
}

void PhysicsWorld::Impl::walkShifted(int32_t holder, Vec3 position) {
    float drawn[6];  // the stretch drawn out again, from everywhere
    setEverywhere(drawn);
    for (int32_t slot = holders_[static_cast<size_t>(holder)].treeHead; slot != kNoSlot;) {
        Record& r = records_[static_cast<size_t>(slot)];
        slot = r.nextInTree;
        if (r.refreshedAt != passes_ && !r.staysAt(position) && !shift(r, position)) refreshOnce(r);
        narrow(drawn, r.stay);
    }
    std::copy(std::begin(drawn), std::end(drawn), std::begin(holders_[static_cast<size_t>(holder)].stay));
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
    // A root that was only shifted moves the boxes of its tree by its new position: where it
    // stays within its tree's stretch, that is all; otherwise the records of its tree, reached
    // through their chain without walking its children, are checked one by one. Every other
    // entry has the boxes on its object and below it computed in full. A box computed in full in
    // this pass is not shifted again; one shifted before something below its root turned out to
    // have changed too is computed in full afterwards, which gives the same box as the other
    // order.
    constexpr uint8_t kShifted = Object::kMovedTransform | Object::kMovedTranslation;
    // The tables as they stand; only a full visit may make holders and change them.
    const int32_t* bySlot = bySlot_.data();
    size_t slots = bySlot_.size();
    Holder* holders = holders_.data();
    for (const Scene::Moved& m : moved) {
        // The entry carries the root's position: the objects themselves are not read. Entries may
        // be destroyed objects whose memory is still held: their colliders have left, and their
        // chains hold only records of branches taken out of them before, which wait to be
        // chained again and are computed in full under their own entries.
        if (m.marks != kShifted || !m.root) [[unlikely]] {
            visitChanged(m);
            bySlot = bySlot_.data();
            slots = bySlot_.size();
            holders = holders_.data();
            continue;
        }
        if (m.slot >= slots) continue;
        const int32_t holder = bySlot[m.slot] - 1;
        if (holder == kNoHolder) continue;
        Holder& h = holders[holder];
        if (h.generation != m.generation || h.treeHead == kNoSlot) continue;
        const Vec3 position = m.position;
        // Every box of the tree keeps its cells: the boxes move with the root's position.
        if (staysIn(h.stay, position)) [[likely]]
            continue;
        walkShifted(holder, position);
    }
    scene_.clearMoved();
}

void PhysicsWorld::Impl::visitChanged(const Scene::Moved& m) {
    const Object& o = *m.object;
    if (o.destroyed()) return;
    if (m.marks & Object::kMovedParent) {
        // The colliders below may belong to another tree now, and to another body.
        visitTree(o, true);
        return;
    }
    // Every collider below the object is chained to its root, or waits to be chained again
    // under an entry of its own that changed parent (and is visited for that).
    const Object& root = rootOf(o);
    const int32_t tree = holderOf(root);
    if (tree == kNoHolder || holders_[static_cast<size_t>(tree)].treeHead == kNoSlot) return;
    if (&root == &o) {
        for (int32_t slot = holders_[static_cast<size_t>(tree)].treeHead; slot != kNoSlot;) {
            Record& r = records_[static_cast<size_t>(slot)];
            slot = r.nextInTree;
            refreshOnce(r);
        }
        return;
    }
    visitTree(o, false);
}

void PhysicsWorld::Impl::visitTree(const Object& o, bool lookUpBodies) {
    const int32_t holder = holderOf(o);
    if (holder != kNoHolder) {
        for (Collider* c = holderRest_[static_cast<size_t>(holder)].colliders; c; c = c->nextOnObject_) {
            if (lookUpBodies) {
                findTree(static_cast<int32_t>(c->slot_));
                findBody(records_[c->slot_]);
            }
            refreshOnce(records_[c->slot_]);
        }
    }
    for (const Object* child : o.children()) visitTree(*child, lookUpBodies);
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

void PhysicsWorld::Impl::setStay(Record& rec) {
    float(&stay)[6] = rec.stay;
    if (!rec.active && !rec.broken) {
        // Whether an object is active in the hierarchy does not depend on where its root stands.
        setEverywhere(stay);
        return;
    }
    std::fill(std::begin(stay), std::end(stay), std::numeric_limits<float>::quiet_NaN());
    // Unlisted and oversize boxes have NaN edges; these leave the stretch NaN too.
    if (rec.rooted && rec.active && !rec.oversize && !std::isnan(rec.edges[0])) workOutStay(rec);
    if (rec.tree != kNoHolder) narrow(holders_[static_cast<size_t>(rec.tree)].stay, stay);
}

void PhysicsWorld::Impl::workOutStay(Record& rec) {
    float(&stay)[6] = rec.stay;
    const Vec3& rootCenter = rec.rootCenter;
    const Vec3& halfSize = rec.halfSize;
    const float(&edges)[8] = rec.edges;
    // The box's min on an axis is fl(fl(centre + p) - half) and its max fl(fl(centre + p) +
    // half), both rising with p: the stretch's ends are where these reach the edges. They are
    // worked out in float, then moved a few floats at a time to the exact first and last
    // position that pass, trying each as the pass computes the box. Where that takes too many
    // steps (a position far smaller than the box's offset), a margin of many units in the last
    // place of the largest magnitude in play keeps the stretch on the safe side.
    auto axis = [&](int a, int e, float* out) {
        const float c = rootCenter[a], h = halfSize[a];
        const float minFrom = edges[e], minTo = edges[e + 1], maxFrom = edges[e + 2], maxTo = edges[e + 3];
        auto passesFrom = [&](float p) { return (c + p) - h >= minFrom && (c + p) + h >= maxFrom; };
        auto passesTo = [&](float p) { return (c + p) - h < minTo && (c + p) + h < maxTo; };
        constexpr float kInf = std::numeric_limits<float>::infinity();
        // The first position that passes, stepping towards `away` from one that does not, or
        // towards it from one that does; NaN when that takes more than a few steps.
        auto exact = [](float p, float away, auto passes) {
            constexpr int kSteps = 6;
            if (passes(p)) {
                for (int i = 0; i < kSteps; ++i) {
                    const float q = std::nextafter(p, away);
                    if (!passes(q)) return p;
                    p = q;
                }
                return p;  // still passes: nearer than the exact end, which is safe
            }
            for (int i = 0; i < kSteps; ++i) {
                p = std::nextafter(p, -away);
                if (passes(p)) return p;
            }
            return std::numeric_limits<float>::quiet_NaN();
        };
        float from = exact(std::max(minFrom + h, maxFrom - h) - c, -kInf, passesFrom);
        float to = exact(std::min(minTo + h, maxTo - h) - c, kInf, passesTo);
        if (std::isnan(from) || std::isnan(to)) {
            const float magnitude = std::max(std::max(std::abs(minFrom), std::abs(minTo)),
                                             std::max(std::abs(maxFrom), std::abs(maxTo))) +
                                    2.f * h + std::abs(c) + 1.f;
            const float margin = magnitude * 0x1p-16f;
            if (std::isnan(from)) from = std::max(minFrom + h, maxFrom - h) - c + margin;
            if (std::isnan(to)) to = std::min(minTo + h, maxTo - h) - c - margin;
        }
        if (!(from <= to)) return;  // too narrow: every move asks the edges
        out[0] = from;
        out[1] = to;
    };
    axis(0, 0, &stay[0]);
    axis(2, 4, &stay[4]);
    // Up and down the cells do not change; the box only has to stay finite there.
    constexpr double kFar = 0x1p100;
    if (std::abs(rootCenter.y) + halfSize.y < kFar) {
        stay[2] = static_cast<float>(-kFar);
        stay[3] = static_cast<float>(kFar);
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
        setStay(r);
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
        if (!o->parent() && isHolderOf(r.tree, *o)) {
            r.rooted = true;
            r.rootCenter = c;
            r.halfSize = h;
            r.root = o;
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
    r.broken = active && !b.finite();
    if (r.broken) {  // a broken transform must not poison the grid
        active = false;
        b = Bounds{};
    }
    // A box that is not active is not carried by its root.
    if (!active) r.rooted = false;
    r.bounds = b;
    const bool was = r.active;
    r.active = active;
    // Most moves stay in the same cells: tell that from the cell edges, without dividing. (The
    // box as it was cannot tell: a rooted box follows its root's position, which another box of
    // the same tree may have brought up to date already.)
    if (active ? !(was && r.inListedCells(b)) : was) relist(r, active ? rangeOf(b) : CellRange{});
    // What lies below the root may have changed all the same.
    setStay(r);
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
            if (!boxOf(a).overlaps(boxOf(b))) return;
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
