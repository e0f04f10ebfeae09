// UiTree: the user interface as it is drawn and as touches meet it. One walk lists every object
// that is active under a canvas, back to front, with its rectangle in screen pixels and what the
// canvas groups above it say; the renderer draws that list in order and the hit test reads it
// from the front, so what a player sees on top is what a touch presses.
//
// Draw order: canvases that are not inside another canvas by the sorting layer of a Renderer on
// the canvas's object (none: "Default"), then Canvas::sortingOrder, then that Renderer's
// sortingOrder, then scene order; inside a canvas, parents before children and later children on
// top. A canvas inside another one draws in its place in that tree, on the whole screen at its
// own scale.
#pragma once

#include "platform/math/Math.h"
#include "platform/ui/RectTransform.h"

#include <vector>

namespace platform {

class Button;
class Canvas;
class Object;
class Scene;

struct UiElement {
    Object* object = nullptr;
    Rect rect;                 // screen pixels, origin at the bottom-left corner
    float scale = 1.f;         // pixels per canvas unit of the canvas it is under
    float alpha = 1.f;         // product of the CanvasGroup alphas on it and above it
    bool raycasts = true;      // no group on it or above it has blocksRaycasts off
    bool interactable = true;  // no group on it or above it has interactable off
};

// What a touch at a screen point meets: the topmost element that catches touches there (an
// object with an Image or a Button whose rectangle holds the point, under no group that lets
// raycasts through), and the Button that element belongs to: the one on it or on its nearest
// ancestor. `button` is null when nothing is hit, when the hit element belongs to no button (a
// picture, a dialog's backdrop: it swallows the touch), or when that button is not interactable.
struct UiHit {
    Object* target = nullptr;
    Button* button = nullptr;
};

class UiTree {
  public:
    // Lists every object active in the hierarchy under a canvas, in draw order (back to front).
    // Keep the tree between frames and steady frames allocate nothing.
    void collect(const Scene& scene);
    const std::vector<UiElement>& elements() const { return elements_; }
    // The hit at a screen point among the elements of the last collect().
    UiHit hitTest(Vec2 screenPoint) const;

    struct RootCanvas {
        Object* object;
        int layer;
        int32_t canvasOrder;
        int32_t rendererOrder;
        size_t pathBegin, pathEnd;  // its scene-order path in paths_
    };

  private:
    std::vector<UiElement> elements_;
    std::vector<RootCanvas> roots_;
    std::vector<uint32_t> paths_;
};

// The hit at a screen point in the scene as it is now.
UiHit uiHitTest(const Scene& scene, Vec2 screenPoint);

}  // namespace platform
