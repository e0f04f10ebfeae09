// Input: the touches and key presses of the current frame, as a scene service
// (scene.service<Input>()). In the frame's Input stage the service asks its backend for the
// frame's input; components read it afterwards, for the rest of the frame. Without a backend
// there is never a touch or a key. Backends: ScriptedInput below (tests, the simulator) and
// EventInput (EventInput.h), which windows and browser pages feed with their raw events.
//
// Screen positions are in pixels with the origin at the bottom-left corner, y growing upward.
// Touches are listed oldest finger first, so touch(0) is the finger that has been down longest.
// Keys are named in lower case: letters and digits as themselves ("m", "7"), and "space",
// "enter", "escape", "tab", "backspace", "up", "down", "left", "right".
#pragma once

#include "platform/core/Scene.h"
#include "platform/math/Math.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

const char* touchPhaseName(TouchPhase phase);

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0.f};  // screen pixels, origin bottom-left
};

// What one frame of input holds.
struct InputFrame {
    std::vector<Touch> touches;     // oldest finger first
    std::vector<std::string> keys;  // keys pressed during the frame

    void clear() {
        touches.clear();
        keys.clear();
    }
};

// Where a frame's input comes from: a window, a browser page, or a script.
class InputBackend {
  public:
    virtual ~InputBackend() = default;
    // Fills `frame` (which arrives empty) with the input of the frame that is starting.
    virtual void poll(InputFrame& frame) = 0;
};

class ScriptedInput;

class Input : public SceneService {
  public:
    explicit Input(Scene& scene);
    ~Input() override;

    // Replaces the backend; nullptr leaves the service without input.
    void setBackend(std::unique_ptr<InputBackend> backend);
    InputBackend* backend() const { return backend_.get(); }
    // The scripted backend, installed in place of any other backend on first use.
    ScriptedInput& scripted();

    int touchCount() const { return static_cast<int>(frame_.touches.size()); }
    // Touch i of this frame (0 <= i < touchCount()); throws std::out_of_range otherwise.
    const Touch& touch(int index) const;
    const std::vector<Touch>& touches() const { return frame_.touches; }

    // True when the key was pressed during this frame.
    bool keyDown(std::string_view name) const;
    const std::vector<std::string>& keysDown() const { return frame_.keys; }

    // The user interface took this finger's touch (it pressed a button): for the rest of the frame
    // the touch reads as cancelled, so the stroke that pressed a button is not also a gesture.
    void claimTouch(int fingerId);

    void runStage(FrameStage stage) override;
    unsigned stages() const override { return stageBit(FrameStage::Input); }

  private:
    std::unique_ptr<InputBackend> backend_;
    ScriptedInput* scripted_ = nullptr;  // backend_ when it is the scripted one
    InputFrame frame_;
};

// A backend that plays back input queued for coming frames: the tests' and the simulator's.
// Frame offsets count from the next frame that polls: offset 0 is the next frame, 1 the one
// after it. A frame with nothing queued has no touch and no key.
class ScriptedInput : public InputBackend {
  public:
    // One touch of one finger in one frame. A finger appears at most once per frame: a second
    // entry for the same finger and frame replaces the first.
    void touch(int frameOffset, TouchPhase phase, Vec2 position, int fingerId = 0);
    // The key is pressed during that frame.
    void key(int frameOffset, std::string name);

    // A stroke of one finger: down at `from` in frame `startOffset` (began), along the straight
    // line in the following frames (moved), and up at `to` in the `frames`-th frame after the
    // first (ended). Spans frames + 1 frames; returns that count. `frames` must be at least 1
    // (throws std::invalid_argument otherwise).
    int stroke(Vec2 from, Vec2 to, int frames = 3, int startOffset = 0, int fingerId = 0);
    // A stroke that lifts where it went down.
    int tap(Vec2 at, int frames = 3, int startOffset = 0, int fingerId = 0);
    // Down at `at` and cancelled two frames later (stationary between); no gesture. Returns 3.
    int cancel(Vec2 at, int startOffset = 0, int fingerId = 0);

    // Frames still queued (the offset one past the last queued entry).
    int pendingFrames() const { return static_cast<int>(queue_.size()); }
    void clear() { queue_.clear(); }

    void poll(InputFrame& frame) override;

  private:
    InputFrame& at(int frameOffset);

    std::deque<InputFrame> queue_;  // queue_[0] is the next frame
};

}  // namespace platform
