#include "platform/ui/UiTree.h"

#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <tuple>

namespace platform {

namespace {

using RootCanvas = UiTree::RootCanvas;

// Canvases that are active and inside no other canvas, in scene order. Inactive subtrees (the
// pooled world, hidden screens) are skipped whole; the walk starts at the roots, so an object's
// own flag says whether it is active in the hierarchy.
void findRootCanvases(Object& o, std::vector<RootCanvas>& out) {
    if (!o.activeSelf()) return;
    if (const auto* canvas = o.getComponent<Canvas>()) {
        int layer = sortingLayerIndex("Default");
        int32_t rendererOrder = 0;
        if (const auto* r = o.getComponent<Renderer>()) {
            layer = sortingLayerIndex(r->sortingLayerName);
            rendererOrder = r->sortingOrder;
        }
        out.push_back({&o, layer, canvas->sortingOrder, rendererOrder, out.size()});
        return;
    }
    for (Object* c : o.children()) findRootCanvases(*c, out);
}

struct Walk {
    std::vector<UiElement>& out;

    // `o` is active; `parent` is its parent's rectangle in canvas units and `pivotAt` the
    // parent's pivot point, as RectTransform::canvasRect lays them out.
    void visit(Object& o, Rect parent, Vec2 pivotAt, float scale, float alpha, bool raycasts,
               bool interactable) {
        Rect r = parent;
        if (auto* canvas = o.getComponent<Canvas>()) {
            // A canvas covers the whole screen at its own scale; its pivot places its children.
            scale = canvas->scale();
            r = {0.f, 0.f, static_cast<float>(Screen::width()) / scale,
                 static_cast<float>(Screen::height()) / scale};
            auto* crt = o.getComponent<RectTransform>();
            pivotAt = crt ? RectTransform::pivotPoint(r, crt->pivot) : Vec2{r.width * 0.5f, r.height * 0.5f};
        } else if (auto* rt = o.getComponent<RectTransform>()) {
            r = rt->rectIn(parent, pivotAt);
            pivotAt = RectTransform::pivotPoint(r, rt->pivot);
        } else {
            Vec3 l = o.transform().localPosition();
            pivotAt += Vec2(l.x, l.y);
            r.x += l.x;
            r.y += l.y;
        }
        for (auto* g : o.getComponents<CanvasGroup>()) {
            alpha *= g->alpha;
            raycasts = raycasts && g->blocksRaycasts;
            interactable = interactable && g->interactable;
        }
        out.push_back({&o,
                       {r.x * scale, r.y * scale, r.width * scale, r.height * scale},
                       scale,
                       alpha,
                       raycasts,
                       interactable});
        for (Object* c : o.children())
            if (c->activeSelf()) visit(*c, r, pivotAt, scale, alpha, raycasts, interactable);
    }
};

}  // namespace

void UiTree::collect(const Scene& scene) {
    elements_.clear();
    roots_.clear();
    for (Object* o : scene.roots()) findRootCanvases(*o, roots_);
    std::stable_sort(roots_.begin(), roots_.end(), [](const RootCanvas& a, const RootCanvas& b) {
        return std::tie(a.layer, a.canvasOrder, a.rendererOrder, a.sceneOrder) <
               std::tie(b.layer, b.canvasOrder, b.rendererOrder, b.sceneOrder);
    });
    Walk walk{elements_};
    for (const RootCanvas& c : roots_) walk.visit(*c.object, {}, {}, 1.f, 1.f, true, true);
}

UiHit UiTree::hitTest(Vec2 p) const {
    for (size_t i = elements_.size(); i-- > 0;) {
        const UiElement& e = elements_[i];
        if (!e.raycasts || !e.rect.contains(p)) continue;
        Object* o = e.object;
        if (!o->getComponent<Image>() && !o->getComponent<Button>()) continue;
        UiHit hit{o, nullptr};
        if (auto* b = o->getComponentInParent<Button>(); b && b->isInteractable()) hit.button = b;
        return hit;
    }
    return {};
}

UiHit uiHitTest(const Scene& scene, Vec2 p) {
    UiTree tree;
    tree.collect(scene);
    return tree.hitTest(p);
}

}  // namespace platform
