// UiCanvases: the scene service that lists every live canvas, so that the hit test and the UI draw
// list (UiTree) start from the canvases instead of walking the whole scene. Canvases register
// themselves when they are created (templates never are) and leave when destroyed; whether one is
// active, and whether it sits inside another canvas, is read when the tree is collected.
#pragma once

#include "platform/core/Scene.h"

#include <cstdint>
#include <vector>

namespace platform {

class Canvas;

class UiCanvases : public SceneService {
  public:
    explicit UiCanvases(Scene& scene);
    ~UiCanvases() override;
    UiCanvases(const UiCanvases&) = delete;
    UiCanvases& operator=(const UiCanvases&) = delete;
    unsigned stages() const override { return 0; }

    void add(Canvas& canvas);
    void remove(Canvas& canvas);
    // Live canvases, in no particular order.
    const std::vector<Canvas*>& canvases() const { return canvases_; }
    // Counts the changes of the list.
    uint64_t version() const { return version_; }

  private:
    std::vector<Canvas*> canvases_;
    uint64_t version_ = 0;
};

}  // namespace platform
