// RectTransform: the screen rectangle of a user-interface object. Its position is the object's
// own Transform: the local position is the offset, in canvas units, of this rectangle's pivot
// from the parent's pivot, so world positions and distances of user-interface objects are plain
// Transform arithmetic. The size is sizeDelta plus the stretch of the anchors over the parent's
// size: anchors that coincide (the default) give a fixed size of sizeDelta, anchors at 0 and 1
// follow the parent's size. Rotation and scale do not enter the rectangle.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

// An axis-aligned rectangle: x, y of its lower-left corner, width, height.
struct Rect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
    bool operator==(const Rect&) const = default;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

class RectTransform final : public Component {
  public:
    static void bind(KindBuilder<RectTransform>& k) {
        k.name("RectTransform");
        k.field<&RectTransform::anchorMin>("anchorMin");
        k.field<&RectTransform::anchorMax>("anchorMax");
        k.field<&RectTransform::pivot>("pivot");
        k.field<&RectTransform::sizeDelta>("sizeDelta");
    }

    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent's rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};  // fraction of this rectangle that sits at the position
    Vec2 sizeDelta{100.f, 100.f};

    Vec3 localPosition() const { return transform().localPosition(); }
    void setLocalPosition(Vec3 p) const { transform().setLocalPosition(p); }
    Vec3 position() const { return transform().position(); }
    void setPosition(Vec3 p) const { transform().setPosition(p); }
    Vec2 anchoredPosition() const { return Vec2(localPosition()); }
    void setAnchoredPosition(Vec2 p) const {
        Vec3 l = localPosition();
        setLocalPosition({p.x, p.y, l.z});
    }

    // Size of the rectangle inside a parent rectangle of parentSize.
    Vec2 size(Vec2 parentSize) const { return sizeDelta + (anchorMax - anchorMin) * parentSize; }
    // The rectangle inside a parent rectangle `parent` whose pivot sits at parentPivot.
    Rect rectIn(const Rect& parent, Vec2 parentPivot) const;
    // The point of `r` at the fraction `pivot` of its size.
    static Vec2 pivotPoint(const Rect& r, Vec2 pivot) {
        return {r.x + pivot.x * r.width, r.y + pivot.y * r.height};
    }
    // The rectangle in canvas units, the origin at the canvas's lower-left corner: the parent chain
    // up to the nearest Canvas, whose rectangle is the screen divided by its scale factor. Without
    // a canvas above it, the screen rectangle stands in. Parents without a RectTransform pass
    // their parent's rectangle on, offset by their local position.
    Rect canvasRect() const;
};

}  // namespace platform
