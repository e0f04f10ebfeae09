#include "platform/ui/UiInput.h"

#include "platform/input/Input.h"
#include "platform/ui/UiLayout.h"

#include <algorithm>

namespace platform {

// Input is created first so that it comes earlier in the scene's service list: its stage has read
// the frame's touches by the time this one runs.
UiInput::UiInput(Scene& scene) : scene_(scene), input_(scene.service<Input>()) {
    held_.reserve(kFingers);
}

void UiInput::runStage(FrameStage stage) {
    if (stage != FrameStage::Input) return;
    applyScreenLayout(scene_);  // a resize since the last frame is laid out before any touch meets it
    tree_.prepare(scene_);      // at once when the canvases change (as the scene loads), not at a touch
    const auto& touches = input_.touches();
    bool collected = false;
    auto hitAt = [&](Vec2 p) {
        if (!collected) {
            tree_.collect(scene_);
            collected = true;
        }
        return tree_.hitTest(p).button;
    };
    // Copies: claimTouch rewrites the list being walked.
    for (size_t i = 0; i < touches.size(); ++i) {
        const Touch t = touches[i];
        auto held =
            std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.fingerId == t.fingerId; });
        switch (t.phase) {
            case TouchPhase::Began: {
                Ref<Button> b(hitAt(t.position));
                if (held != held_.end())
                    held->button = b;
                else
                    held_.push_back({t.fingerId, b});
                break;
            }
            case TouchPhase::Ended: {
                if (held == held_.end()) break;
                Button* down = held->button.get();
                held_.erase(held);
                if (down && hitAt(t.position) == down) {
                    input_.claimTouch(t.fingerId);
                    ++clicks_;
                    down->press();
                    collected = false;  // the click may have changed the screens
                }
                break;
            }
            case TouchPhase::Cancelled:
                if (held != held_.end()) held_.erase(held);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                break;
        }
    }
}

}  // namespace platform
