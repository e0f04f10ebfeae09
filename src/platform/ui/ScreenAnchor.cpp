/*
 * Shifts and stretches anchored elements so that a layout made for one size follows the edges of
 * the real screen or its safe area. Each anchor computes the total shift it wants, and the layout
 * service applies only the difference from what it applied before. The pass runs in the Input
 * stage or through applyScreenLayout(), and is skipped while the screen size, the insets and the
 * list of anchors are unchanged.
 */
#include "platform/ui/ScreenAnchor.h"

#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiLayout.h"

namespace platform {

ScreenAnchor::~ScreenAnchor() {
    if (registry_) registry_->remove(*this);
}

void ScreenAnchor::onCreate() {
    scene().service<UiLayout>().add(*this);
}

void ScreenAnchor::onDestroy() {
    if (registry_) registry_->remove(*this);
}

ScreenAnchor::Shift ScreenAnchor::target() const {
    const Canvas* canvas = nullptr;
    const RectTransform* canvasRect = nullptr;
    for (const Object* o = &object(); o && !canvas; o = o->parent())
        if ((canvas = o->getComponent<Canvas>())) canvasRect = o->getComponent<RectTransform>();
    const float scale = canvas ? canvas->scale() : 1.f;
    const Vec2 screen{static_cast<float>(Screen::width(scene())) / scale,
                      static_cast<float>(Screen::height(scene())) / scale};
    const bool reference =
        canvas && canvas->referenceResolution.x > 0.f && canvas->referenceResolution.y > 0.f;
    const Vec2 box = reference ? canvas->referenceResolution : screen;
    // The canvas places its children from its pivot, so the box lies at the same fraction of the
    // screen: centred for the usual pivot of (0.5, 0.5).
    const Vec2 canvasPivot = canvasRect ? canvasRect->pivot : Vec2{0.5f, 0.5f};
    // A 1080 x 1920 reference on a 1080 x 2400 screen has scale 1, so with a centred pivot the box
    // spans y from 240 to 2160.
    const Vec2 boxMin = (screen - box) * canvasPivot;
    const Vec2 boxMax = boxMin + box;

    Vec2 areaMin{0.f, 0.f};
    Vec2 areaMax = screen;
    if (safeArea) {
        const Screen::Insets in = Screen::safeArea(scene());
        // Insets are in pixels and the area in canvas units, hence the division. Here y grows
        // upward, so the bottom inset raises the minimum and the top inset lowers the maximum.
        areaMin += Vec2{in.left, in.bottom} / scale;
        areaMax -= Vec2{in.right, in.top} / scale;
        // Insets that meet or cross leave a line halfway between their inner edges.
        for (int axis = 0; axis < 2; ++axis)
            if (areaMin[axis] > areaMax[axis])
                areaMin[axis] = areaMax[axis] = (areaMin[axis] + areaMax[axis]) * 0.5f;
    }
    const Vec2 dMin = areaMin - boxMin;
    const Vec2 dMax = areaMax - boxMax;
    // lo and hi are the shifts of the element's lower-left and upper-right corners, blended
    // between the shifts of the box's edges. In the 2400-high example dMin.y is -240 and dMax.y is
    // 240: both anchors at y = 1 move the element up 240, while anchors at 0 and 1 stretch it by
    // 480.
    const Vec2 lo = dMin + (dMax - dMin) * anchorMin;
    const Vec2 hi = dMin + (dMax - dMin) * anchorMax;
    const auto* rt = getComponent<RectTransform>();
    const Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    return {lo + (hi - lo) * pivot, hi - lo};
}

UiLayout::~UiLayout() {
    // An anchor may outlive this service; clearing its pointer keeps its destructor from calling
    // into a dead registry.
    for (ScreenAnchor* a : anchors_) a->registry_ = nullptr;
}

void UiLayout::add(ScreenAnchor& a) {
    if (a.registry_) return;
    a.registry_ = this;
    a.slot_ = anchors_.size();
    anchors_.push_back(&a);
    changed_ = true;
}

void UiLayout::remove(ScreenAnchor& a) {
    if (a.registry_ != this) return;
    // The last anchor fills the gap, so removal needs no search but changes the list's order. When
    // a is itself the last, the two writes change nothing.
    ScreenAnchor* last = anchors_.back();
    anchors_[a.slot_] = last;
    last->slot_ = a.slot_;
    anchors_.pop_back();
    a.registry_ = nullptr;
    changed_ = true;
}

void UiLayout::runStage(FrameStage stage) {
    if (stage == FrameStage::Input) apply();
}

void UiLayout::apply() {
    if (anchors_.empty()) return;
    const int width = Screen::width(scene_), height = Screen::height(scene_);
    const Screen::Insets insets = Screen::safeArea(scene_);
    if (!changed_ && width == width_ && height == height_ && insets == insets_) return;
    changed_ = false;
    width_ = width;
    height_ = height;
    insets_ = insets;
    for (ScreenAnchor* a : anchors_) {
        ScreenAnchor::Shift want = a->target();
        // A parent that is anchored itself carries this element along with its own shift.
        for (const Object* p = a->object().parent(); p; p = p->parent())
            if (const auto* outer = p->getComponent<ScreenAnchor>()) {
                // An outer anchor's target is its total shift, including what it inherits, so only
                // the nearest one is subtracted. If both want 240 up, this element adds 0 of its
                // own.
                want.position -= outer->target().position;
                break;
            }
        // Applying the difference keeps moves made by other code: going from 240 to 300 adds 60 to
        // wherever the element is now.
        const Vec2 move = want.position - a->applied_.position;
        const Vec2 grow = want.size - a->applied_.size;
        if (move != Vec2{0.f, 0.f}) {
            const Vec3 l = a->transform().localPosition();
            a->transform().setLocalPosition({l.x + move.x, l.y + move.y, l.z});
        }
        if (grow != Vec2{0.f, 0.f})
            if (auto* rt = a->getComponent<RectTransform>()) rt->sizeDelta += grow;
        a->applied_ = want;
    }
}

void applyScreenLayout(Scene& scene) {
    if (auto* layout = scene.findService<UiLayout>()) layout->apply();
}

}  // namespace platform
