// Object: a named scene object with a tag, a layer, an active flag, a transform, a parent with
// ordered children, and components. Objects are owned by their Scene; refer to them with
// Ref<Object>, which reads as absent once the object is destroyed.
#pragma once

#include "platform/core/Live.h"
#include "platform/core/Ref.h"
#include "platform/math/MathTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class Component;
class KindInfo;
class Scene;
class Object;

template <class T>
const KindInfo& kindOf();

// A tag as a small integer: the scene numbers the tag names it meets (Scene::tagId), 0 being
// "Untagged", so comparing and indexing tags never compares strings.
using TagId = uint16_t;

// Position, rotation (Euler angles in degrees, applied z, x, y) and scale of an object relative
// to its parent; world values are derived through the parent chain.
class Transform {
  public:
    explicit Transform(Object& owner) : owner_(&owner) {}

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Vec3 localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 degrees);
    // A template only so that Quat has to be complete where this is called (Math.h), not here.
    template <class Q = Quat>
    Q localRotation() const {
        return localRotation_.template as<Q>();
    }
    void setLocalRotation(const Quat& q);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);

    Vec3 position() const;  // world
    void setPosition(Vec3 world);
    Quat rotation() const;  // world
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const;
    void setEulerAngles(Vec3 degrees);
    Vec3 lossyScale() const;

    Vec3 transformPoint(Vec3 local) const;         // local space of this object -> world
    Vec3 inverseTransformPoint(Vec3 world) const;  // world -> local space of this object

    // parent's matrix * translation * rotation * scale: local space of this object -> world, for
    // drawing. Kept between calls and computed again only when this transform, its parent or a
    // transform above it changed, so a renderer reading every object each frame multiplies
    // matrices only for what moved. The reference stays valid while the object lives.
    const Mat4& localToWorldMatrix() const;

    Object& object() const { return *owner_; }
    // Counts the changes of the local values: equal counts mean equal values.
    uint32_t version() const { return localVersion_; }

  private:
    friend class Object;
    friend class Scene;
    Vec3 parentedPosition() const;
    // Room for a value of a type this header only names (Quat, Mat4: their headers bring in all
    // of glm's functions), of its size and alignment, made from the floats of its layout (copying
    // bytes in makes the value there), and read and written as that type where it is complete.
    template <size_t N>
    struct alignas(float) Room {
        explicit Room(const float (&init)[N]) { std::memcpy(bytes, init, sizeof bytes); }
        template <class T>
        T& as() {
            return *std::launder(reinterpret_cast<T*>(bytes));
        }
        template <class T>
        const T& as() const {
            return *std::launder(reinterpret_cast<const T*>(bytes));
        }
        unsigned char bytes[N * sizeof(float)];
    };
    // The local position and its change count first: what a moved object's frame reads.
    Vec3 localPosition_{0.f};
    uint32_t localVersion_ = 0;  // counts the changes of the local values
    Object* owner_;
    Vec3 localEuler_{0.f};
    Room<4> localRotation_{{0.f, 0.f, 0.f, 1.f}};  // a Quat: x, y, z, w
    Vec3 localScale_{1.f};
    // The world matrix (a Mat4, column by column) as last computed, and what it was computed from.
    mutable Room<16> world_{{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}};
    mutable uint32_t worldVersion_ = 0;  // counts the computations of world_
    mutable uint32_t cachedLocal_ = ~0u;
    mutable uint32_t cachedParentWorld_ = 0;
    mutable const Transform* cachedParent_ = nullptr;
};

class Object : public Tracked {
  public:
    Object(Scene& scene, std::string name);
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Scene& scene() const { return *scene_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return *tagName_; }
    TagId tagId() const { return tag_; }
    void setTag(std::string_view t);
    bool compareTag(std::string_view t) const { return *tagName_ == t; }
    bool compareTag(TagId t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor active, alive and not a template.
    bool activeInHierarchy() const {
        if (destroyed_ || isTemplate_) return false;
        for (const Object* o = this; o; o = o->parent_)
            if (!o->activeSelf_) return false;
        return true;
    }
    void setActive(bool on);
    bool isTemplate() const { return isTemplate_; }
    // Destroyed (or being destroyed): Refs to it read as absent.
    bool destroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Moved marks. An object is marked moved when its transform is set through a Transform
    // setter (local or world position, rotation, Euler angles, scale), when it changes parent
    // (setParent) and when its own active flag changes (setActive); the marks say which of these
    // happened. Marking puts the object in its scene's moved-objects journal, once until the
    // journal is cleared (Scene::movedObjects), and the marks are kept in its entry there. Only
    // the object itself is marked: a consumer looks at its descendants. Templates are never
    // marked; creating or copying an object does not mark it. kMovedTransform comes with
    // kMovedTranslation when a position was set and with kMovedRotationScale when a rotation or
    // scale was, so a consumer can tell a mere shift.
    enum MoveMark : uint8_t {
        kMovedTransform = 1,
        kMovedParent = 2,
        kMovedActive = 4,
        kMovedTranslation = 8,
        kMovedRotationScale = 16,
    };
    // The marks since the journal was last cleared; 0 when not marked.
    uint8_t moveMarks() const;
    void markMoved(uint8_t marks) {
        if (isTemplate_) return;
        journalMove(marks);
    }

    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Object* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Re-parents, keeping the world position and rotation when worldPositionStays.
    void setParent(Object* parent, bool worldPositionStays = true);
    bool isDescendantOf(const Object& ancestor) const;
    // Names from the root joined by '/'.
    std::string path() const;
    Object* findChild(std::string_view name) const;

    // Components in the order they were added.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* getComponent(const KindInfo& kind) const;  // first of that kind or derived
    template <class T>
    T* getComponent() const {
        if constexpr (std::is_final_v<T>) {
            // A final kind has no subclass: a component is one exactly when it was made as one,
            // which its kind tells without a dynamic_cast (whose every failed type comparison
            // compares the type names, character by character).
            const KindInfo* kind = &kindOf<T>();
            for (auto& c : components_)
                if (madeAs<T>(*c, kind)) return static_cast<T*>(c.get());
            return nullptr;
        } else {
            for (auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
            return nullptr;
        }
    }
    // Whether `c` was made as a component of `kind` (which is kindOf<T>()). A template on T only
    // so that Component, declared after this header, is complete where it is used.
    template <class T, class C>
    static bool madeAs(const C& c, const KindInfo* kind) {
        return &c.kind() == kind;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    // Adds a component (and its missing companions). On a live object its creation step runs
    // now, and its first-active step before its first frame.
    Component& addComponent(const KindInfo& kind);
    template <class T>
    T& addComponent() {
        return static_cast<T&>(addComponent(kindOf<T>()));
    }

  private:
    friend class Scene;
    friend class Component;

    // Enters this object in the scene's moved-objects journal, or adds the marks to its entry.
    void journalMove(uint8_t marks);
    // Makes room in the journal, then enters this object.
    [[gnu::noinline]] void journalMoveGrowing(uint8_t marks);
    static constexpr uint32_t kNotJournaled = ~0u;

    // What a frame reads of each object that moved comes first, in 48 bytes: its scene, parent,
    // journal entry and flags, then the transform's local position, change count and owner. The
    // rest of the transform follows.
    Scene* scene_;
    Object* parent_ = nullptr;
    // Its entry in the scene's moved-objects journal, when that entry is still this object's.
    uint32_t journalSlot_ = kNotJournaled;
    bool activeSelf_ = true;
    bool isTemplate_ = false;
    bool destroyed_ = false;
    Transform transform_;
    std::vector<Object*> children_;
    bool keepAcrossLoads_ = false;
    TagId tag_ = 0;
    uint32_t tagSlot_ = 0;        // position in the scene's list of objects with this tag
    const std::string* tagName_;  // the scene's name of tag_
    int layer_ = 0;
    std::string name_;
    std::vector<std::unique_ptr<Component>> components_;
    size_t sceneIndex_ = 0;  // position in the scene's owning list
};

inline Vec3 Transform::position() const {
    return owner_->parent() ? parentedPosition() : localPosition_;
}

inline void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    ++localVersion_;
    owner_->markMoved(Object::kMovedTransform | Object::kMovedTranslation);
}

inline void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    ++localVersion_;
    owner_->markMoved(Object::kMovedTransform | Object::kMovedRotationScale);
}

}  // namespace platform
