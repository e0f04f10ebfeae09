/*
 * Computes world placement from local values by walking up the parent chain, and carries out an
 * object's changes of tag, parent, active flag and components. The transform setters write local
 * values, raise localVersion_ and mark the object moved; the world setters first convert through
 * the parent. The version tells localToWorldMatrix when its kept matrix is stale, while the marks
 * go to the journal held by the scene.
 */
#include "platform/core/Object.h"

#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/math/Math.h"

#include <algorithm>
#include <cstddef>

namespace platform {

// Transform keeps its rotation and world matrix as floats in these types' layouts.
static_assert(sizeof(Quat) == 4 * sizeof(float) && alignof(Quat) == alignof(float));
// Room<4> starts as the floats 0, 0, 0, 1. With w stored first, the same bytes would mean w = 0, z
// = 1: a half turn about z in place of no rotation.
static_assert(offsetof(Quat, x) == 0 && offsetof(Quat, w) == 3 * sizeof(float));
static_assert(sizeof(Mat4) == 16 * sizeof(float) && alignof(Mat4) == alignof(float));

Vec3 Transform::eulerAngles() const {
    return eulerFromQuat(rotation());
}

void Transform::setEulerAngles(Vec3 degrees) {
    setRotation(quatFromEuler(degrees));
}

void Transform::setLocalEulerAngles(Vec3 degrees) {
    // Keeps the angles as given, so 370 reads back as 370; setLocalRotation has only a quaternion
    // and derives the angles from it.
    localEuler_ = degrees;
    localRotation_.as<Quat>() = quatFromEuler(degrees);
    ++localVersion_;
    owner_->markMoved(Object::kMovedTransform | Object::kMovedRotationScale);
}

void Transform::setLocalRotation(const Quat& q) {
    localRotation_.as<Quat>() = glm::normalize(q);
    localEuler_ = eulerFromQuat(localRotation_.as<Quat>());
    ++localVersion_;
    owner_->markMoved(Object::kMovedTransform | Object::kMovedRotationScale);
}

Vec3 Transform::parentedPosition() const {
    return owner_->parent()->transform().transformPoint(localPosition_);
}

void Transform::setPosition(Vec3 world) {
    const Object* p = owner_->parent();
    localPosition_ = p ? p->transform().inverseTransformPoint(world) : world;
    ++localVersion_;
    owner_->markMoved(Object::kMovedTransform | Object::kMovedTranslation);
}

Quat Transform::rotation() const {
    const Object* p = owner_->parent();
    return p ? p->transform().rotation() * localRotation_.as<Quat>() : localRotation_.as<Quat>();
}

void Transform::setRotation(const Quat& world) {
    const Object* p = owner_->parent();
    // rotation() is parent * local, so the parent's inverse goes on the left to make that product
    // give the world value again.
    setLocalRotation(p ? glm::inverse(p->transform().rotation()) * world : world);
}

Vec3 Transform::lossyScale() const {
    const Object* p = owner_->parent();
    // Multiplies axis by axis and ignores rotation. Under a parent scaled (2, 1, 1), an unscaled
    // child turned 90 degrees about z reports x = 2, although its x axis lies along the parent's
    // unscaled y.
    return p ? p->transform().lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 v = localRotation_.as<Quat>() * (local * localScale_) + localPosition_;
    const Object* p = owner_->parent();
    return p ? p->transform().transformPoint(v) : v;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    const Object* p = owner_->parent();
    Vec3 inParent = p ? p->transform().inverseTransformPoint(world) : world;
    Vec3 v = glm::inverse(localRotation_.as<Quat>()) * (inParent - localPosition_);
    auto safeDiv = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
    return {safeDiv(v.x, localScale_.x), safeDiv(v.y, localScale_.y), safeDiv(v.z, localScale_.z)};
}

const Mat4& Transform::localToWorldMatrix() const {
    const Object* parentObject = owner_->parent();
    const Transform* parent = parentObject ? &parentObject->transform() : nullptr;
    const Mat4 identity(1.f);
    const Mat4& above = parent ? parent->localToWorldMatrix() : identity;
    // Read after the recursive call above, which may recompute the parent's matrix and raise this
    // count.
    const uint32_t aboveVersion = parent ? parent->worldVersion_ : 0;
    // The parent pointer is compared too, because two parents can have the same count.
    // cachedLocal_ starts at ~0u against a localVersion_ of 0, so the first call computes.
    if (cachedLocal_ == localVersion_ && cachedParent_ == parent && cachedParentWorld_ == aboveVersion)
        return world_.as<Mat4>();
    // Most objects are neither turned nor scaled: for them it is a translation of the parent.
    Mat4 m;
    const Quat q = localRotation_.as<Quat>();
    const Vec3 s = localScale_;
    if (q.w == 1.f && q.x == 0.f && q.y == 0.f && q.z == 0.f && s == Vec3(1.f)) {
        m = above;
    } else {
        glm::mat3 r = glm::mat3_cast(q);
        r[0] *= s.x;
        r[1] *= s.y;
        r[2] *= s.z;
        m[0] = above * glm::vec4(r[0], 0.f);
        m[1] = above * glm::vec4(r[1], 0.f);
        m[2] = above * glm::vec4(r[2], 0.f);
    }
    const Vec3 p = localPosition_;
    // Equals above * vec4(p, 1). With above only shifting by (5, 0, 0) and p = (1, 2, 0), the
    // translation becomes (6, 2, 0).
    m[3] = above[0] * p.x + above[1] * p.y + above[2] * p.z + above[3];
    world_.as<Mat4>() = m;
    cachedLocal_ = localVersion_;
    cachedParent_ = parent;
    cachedParentWorld_ = aboveVersion;
    ++worldVersion_;
    return world_.as<Mat4>();
}

Object::Object(Scene& scene, std::string name)
    : Tracked(scene.liveTable()),
      scene_(&scene),
      transform_(*this),
      tagName_(&scene.tagName(0)),
      name_(std::move(name)) {}

void Object::setTag(std::string_view t) {
    const TagId id = scene_->tagId(t);
    if (id == tag_) return;
    const bool listed = !isTemplate_ && !destroyed_;
    // The object leaves its list while tag_ still holds the old tag, and is listed again once tag_
    // holds the new one. Templates and destroyed objects just change their tag.
    if (listed) scene_->unlistTag(*this);
    tag_ = id;
    tagName_ = &scene_->tagName(id);
    if (listed) scene_->listTag(*this);
}

// Defined here because destroying components_ needs Component complete, and the header only
// declares it.
Object::~Object() = default;

void Object::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (on) scene_->startDirty_ = true;
    markMoved(kMovedActive);
}

uint8_t Object::moveMarks() const {
    const Scene::Moved* e = scene_->journalEntry(*this);
    return e ? e->marks : 0;
}

void Object::journalMove(uint8_t marks) {
    if (Scene::Moved* entry = scene_->journalEntry(*this)) {
        // One entry gathers the marks: a position set (9) and then a rotation (17) leave 25, with
        // the latest local position.
        entry->marks |= marks;
        entry->position = transform_.localPosition_;
        return;
    }
    auto& journal = scene_->moved_;
    // The journal has room most of the time; its growth is kept out of line, so that the common
    // case saves no registers for it.
    if (journal.size() == journal.capacity()) [[unlikely]]
        return journalMoveGrowing(marks);
    journalSlot_ = static_cast<uint32_t>(journal.size());
    // Field by field: a whole entry built aside and copied in would be read back before its
    // parts were written out, which stalls.
    const LiveHandle id = liveHandle();
    Scene::Moved& e = journal.emplace_back();
    e.object = this;
    e.slot = id.slot;
    e.generation = id.generation;
    e.marks = marks;
    e.root = parent_ == nullptr;
    e.position = transform_.localPosition_;
}

void Object::journalMoveGrowing(uint8_t marks) {
    auto& journal = scene_->moved_;
    // Leaves size below capacity, so the repeated journalMove does not come back here.
    journal.reserve(std::max<size_t>(64, journal.capacity() * 2));
    journalMove(marks);
}

void Object::setParent(Object* parent, bool worldPositionStays) {
    // Refuses a change to the same parent and one that would close a loop, in which the walks up
    // the parent chain would never end.
    if (parent == parent_ || parent == this || (parent && parent->isDescendantOf(*this))) return;
    // Read before detaching, while the old parent still determines them. World scale is not kept.
    Vec3 worldPos = transform_.position();
    Quat worldRot = transform_.rotation();
    scene_->detach(*this);
    scene_->attach(*this, parent);
    markMoved(kMovedParent);
    if (worldPositionStays) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
    }
}

bool Object::isDescendantOf(const Object& ancestor) const {
    for (const Object* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

std::string Object::path() const {
    std::string p = name_;
    for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

Object* Object::findChild(std::string_view n) const {
    for (Object* c : children_)
        if (c->name_ == n) return c;
    return nullptr;
}

Component* Object::getComponent(const KindInfo& kind) const {
    for (auto& c : components_)
        if (kind.isInstance(*c)) return c.get();
    return nullptr;
}

Component& Object::addComponent(const KindInfo& kind) {
    // Companions go in first and so come earlier in components_. The component itself is not there
    // yet, so kinds that name each other as companions would recurse without end.
    for (const KindInfo* companion : kind.companions())
        if (!getComponent(*companion)) addComponent(*companion);
    auto c = kind.create();
    if (!c) {
        // Abstract kinds cannot be added; callers are the engine's own loaders, which check first.
        throw std::logic_error("component kind '" + kind.name() + "' is abstract");
    }
    c->owner_ = this;
    c->track(scene_->liveTable());
    // Taken before the move empties c; it stays valid as components_ grows, since only the owning
    // pointers move.
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_->componentAdded(ref);
    return ref;
}

}  // namespace platform
