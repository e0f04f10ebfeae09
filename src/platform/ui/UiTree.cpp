#include "platform/ui/UiTree.h"

#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiCanvases.h"

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace platform {

namespace {

using RootCanvas = UiTree::RootCanvas;

// Whether an object lies inside a canvas: a Canvas on one of its ancestors.
bool insideCanvas(const Object& o) {
    for (const Object* p = o.parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return true;
    return false;
}

// An object's place in scene order (depth-first, children in order): its index among the roots,
// then its index among its parent's children at each level down. Appended to `out`.
void appendScenePath(const Scene& scene, const Object& o, std::vector<uint32_t>& out) {
    const size_t begin = out.size();
    for (const Object* at = &o;; at = at->parent()) {
        const auto& siblings = at->parent() ? at->parent()->children() : scene.roots();
        auto it = std::find(siblings.begin(), siblings.end(), at);
        out.push_back(static_cast<uint32_t>(it - siblings.begin()));
        if (!at->parent()) break;
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(begin), out.end());
}

// The kinds the walk looks for. Comparing kinds is several times cheaper than a dynamic_cast per
// component, and the walk looks at every component under every canvas. They are final kinds, so a
// component is one exactly when its kind is that kind: no walk up the kind's bases.
static_assert(std::is_final_v<Canvas> && std::is_final_v<RectTransform> && std::is_final_v<CanvasGroup> &&
              std::is_final_v<Image> && std::is_final_v<Button>);
struct UiKinds {
    const KindInfo& canvas = kindOf<Canvas>();
    const KindInfo& rectTransform = kindOf<RectTransform>();
    const KindInfo& group = kindOf<CanvasGroup>();
    const KindInfo& image = kindOf<Image>();
    const KindInfo& button = kindOf<Button>();
};

const UiKinds& uiKinds() {
    static const UiKinds kinds;
    return kinds;
}

struct Walk {
    std::vector<UiElement>& out;
    const UiKinds& kinds = uiKinds();

    // `o` is active; `parent` is its parent's rectangle in canvas units and `pivotAt` the
    // parent's pivot point, as RectTransform::canvasRect lays them out.
    void visit(Object& o, Rect parent, Vec2 pivotAt, float scale, float alpha, bool raycasts,
               bool interactable) {
        // One look at the components: the first Canvas, the first RectTransform, every group.
        Canvas* canvas = nullptr;
        RectTransform* rt = nullptr;
        for (const auto& owned : o.components()) {
            Component* c = owned.get();
            const KindInfo& kind = c->kind();
            if (&kind == &kinds.group) {
                auto* g = static_cast<CanvasGroup*>(c);
                alpha *= g->alpha;
                raycasts = raycasts && g->blocksRaycasts;
                interactable = interactable && g->interactable;
            } else if (&kind == &kinds.rectTransform) {
                if (!rt) rt = static_cast<RectTransform*>(c);
            } else if (&kind == &kinds.canvas) {
                if (!canvas) canvas = static_cast<Canvas*>(c);
            }
        }
        Rect r = parent;
        if (canvas) {
            // A canvas covers the whole screen at its own scale; its pivot places its children.
            scale = canvas->scale();
            r = {0.f, 0.f, static_cast<float>(Screen::width(o.scene())) / scale,
                 static_cast<float>(Screen::height(o.scene())) / scale};
            pivotAt = rt ? RectTransform::pivotPoint(r, rt->pivot) : Vec2{r.width * 0.5f, r.height * 0.5f};
        } else if (rt) {
            r = rt->rectIn(parent, pivotAt);
            pivotAt = RectTransform::pivotPoint(r, rt->pivot);
        } else {
            Vec3 l = o.transform().localPosition();
            pivotAt += Vec2(l.x, l.y);
            r.x += l.x;
            r.y += l.y;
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

size_t countTree(const Object& o) {
    size_t n = 1;
    for (const Object* c : o.children()) n += countTree(*c);
    return n;
}

}  // namespace

void UiTree::prepare(const Scene& scene) {
    const auto* registry = scene.findService<UiCanvases>();
    if (!registry || registry->version() == preparedFor_) return;
    preparedFor_ = registry->version();
    size_t objects = 0, depths = 0;
    for (const Canvas* canvas : registry->canvases()) {
        objects += countTree(canvas->object());
        for (const Object* o = &canvas->object(); o; o = o->parent()) ++depths;
    }
    elements_.reserve(objects);
    roots_.reserve(registry->canvases().size());
    paths_.reserve(depths);
}

void UiTree::collect(const Scene& scene) {
    elements_.clear();
    roots_.clear();
    paths_.clear();
    const auto* registry = scene.findService<UiCanvases>();
    if (!registry) return;
    prepare(scene);
    // The canvases that are active and inside no other canvas; an object with two canvases is
    // one root, its first canvas's.
    for (Canvas* canvas : registry->canvases()) {
        Object& o = canvas->object();
        if (!o.activeInHierarchy() || o.getComponent<Canvas>() != canvas || insideCanvas(o)) continue;
        int layer = sortingLayerIndex(scene, "Default");
        int32_t rendererOrder = 0;
        if (const auto* r = o.getComponent<Renderer>()) {
            layer = sortingLayerIndex(scene, r->sortingLayerName);
            rendererOrder = r->sortingOrder;
        }
        const size_t begin = paths_.size();
        appendScenePath(scene, o, paths_);
        roots_.push_back({&o, layer, canvas->sortingOrder, rendererOrder, begin, paths_.size()});
    }
    // Scene order tells any two canvases apart, so the order is total and a plain sort (which,
    // unlike a stable one, needs no buffer) gives the same result every time.
    const auto& paths = paths_;
    std::sort(roots_.begin(), roots_.end(), [&](const RootCanvas& a, const RootCanvas& b) {
        if (std::tie(a.layer, a.canvasOrder, a.rendererOrder) !=
            std::tie(b.layer, b.canvasOrder, b.rendererOrder))
            return std::tie(a.layer, a.canvasOrder, a.rendererOrder) <
                   std::tie(b.layer, b.canvasOrder, b.rendererOrder);
        return std::lexicographical_compare(paths.begin() + static_cast<std::ptrdiff_t>(a.pathBegin),
                                            paths.begin() + static_cast<std::ptrdiff_t>(a.pathEnd),
                                            paths.begin() + static_cast<std::ptrdiff_t>(b.pathBegin),
                                            paths.begin() + static_cast<std::ptrdiff_t>(b.pathEnd));
    });
    Walk walk{elements_};
    for (const RootCanvas& c : roots_) walk.visit(*c.object, {}, {}, 1.f, 1.f, true, true);
}

UiHit UiTree::hitTest(Vec2 p) const {
    for (size_t i = elements_.size(); i-- > 0;) {
        const UiElement& e = elements_[i];
        if (!e.raycasts || !e.rect.contains(p)) continue;
        Object* o = e.object;
        const UiKinds& kinds = uiKinds();
        bool catches = false;
        for (const auto& c : o->components())
            if (&c->kind() == &kinds.image || &c->kind() == &kinds.button) {
                catches = true;
                break;
            }
        if (!catches) continue;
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
