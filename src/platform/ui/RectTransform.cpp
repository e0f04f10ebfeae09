/*
 * Finds where a user-interface element lies by walking up its parents to the nearest canvas, then
 * back down, handing each level's rectangle and pivot point to the next.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

#include <vector>

namespace platform {

Rect RectTransform::rectIn(const Rect& parent, Vec2 parentPivot) const {
    Vec2 s = size({parent.width, parent.height});
    // With a parent pivot at (540, 960), offset (10, 0), size 100 x 50 and a centred pivot, the
    // lower-left corner is (550 - 50, 960 - 25) = (500, 935).
    Vec2 at = parentPivot + anchoredPosition();
    return {at.x - pivot.x * s.x, at.y - pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::canvasRect() const {
    // The chain from the top (canvas or root) down to this object.
    std::vector<const Object*> chain;
    const Canvas* canvas = nullptr;
    for (const Object* o = &object(); o; o = o->parent()) {
        chain.push_back(o);
        if ((canvas = o->getComponent<Canvas>())) break;
    }
    float scale = canvas ? canvas->scale() : 1.f;
    Rect r{0.f, 0.f, static_cast<float>(Screen::width(scene())) / scale,
           static_cast<float>(Screen::height(scene())) / scale};
    Vec2 pivotAt{r.width * 0.5f, r.height * 0.5f};
    size_t top = chain.size();
    if (canvas) {
        // The canvas covers the screen; its pivot places its children.
        if (auto* crt = chain.back()->getComponent<RectTransform>()) pivotAt = pivotPoint(r, crt->pivot);
        // The canvas is the chain's last entry and r already holds its rectangle, so the walk
        // starts below it. If this object carries the canvas itself, the loop does not run.
        --top;
    }
    for (size_t i = top; i-- > 0;) {
        const Object* o = chain[i];
        if (auto* rt = o->getComponent<RectTransform>()) {
            r = rt->rectIn(r, pivotAt);
            pivotAt = pivotPoint(r, rt->pivot);
        } else {
            Vec3 l = o->transform().localPosition();
            pivotAt += Vec2(l.x, l.y);
            r.x += l.x;
            r.y += l.y;
        }
    }
    return r;
}

}  // namespace platform
