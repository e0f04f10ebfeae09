#include "platform/ui/UiCanvases.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Renderer.h"

namespace platform {

UiCanvases::UiCanvases(Scene& scene) {
    // The game's list of sorting layers is made on first use; make it now, while the scene is
    // being built, rather than at the first touch of a run.
    sortingLayers(scene);
}

UiCanvases::~UiCanvases() {
    // A canvas that outlives its scene's services must not reach back into this list.
    for (Canvas* c : canvases_) c->registry_ = nullptr;
}

void UiCanvases::add(Canvas& c) {
    if (c.registry_) return;
    c.registry_ = this;
    c.slot_ = canvases_.size();
    canvases_.push_back(&c);
    ++version_;
}

void UiCanvases::remove(Canvas& c) {
    if (c.registry_ != this) return;
    Canvas* last = canvases_.back();
    canvases_[c.slot_] = last;
    last->slot_ = c.slot_;
    canvases_.pop_back();
    c.registry_ = nullptr;
    ++version_;
}

}  // namespace platform
