/*
 * Holds the touches and keys of one frame and answers queries about them. The Input stage clears
 * the frame and lets the installed backend fill it, so what is read afterwards stays the same
 * until the next such stage, except for claimed touches. The scripted backend plays back a queue
 * of prepared frames, one per poll.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Stationary:
            return "stationary";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "unknown";
}

Input::Input(Scene&) {}

Input::~Input() = default;

void Input::setBackend(std::unique_ptr<InputBackend> backend) {
    backend_ = std::move(backend);
    // Null when the new backend is of another kind or there is none, so scripted_ never points at
    // the backend just replaced.
    scripted_ = dynamic_cast<ScriptedInput*>(backend_.get());
}

ScriptedInput& Input::scripted() {
    // This discards a backend of another kind. An existing scripted one is kept with its queued
    // frames.
    if (!scripted_) setBackend(std::make_unique<ScriptedInput>());
    return *scripted_;
}

const Touch& Input::touch(int index) const {
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("Input: touch " + std::to_string(index) + " asked for, but this frame has " +
                                std::to_string(touchCount()) + " touch(es)");
    // The reference points into the current frame, so it should not be held past the next Input
    // stage.
    return frame_.touches[static_cast<size_t>(index)];
}

bool Input::keyDown(std::string_view name) const {
    return std::find(frame_.keys.begin(), frame_.keys.end(), name) != frame_.keys.end();
}

void Input::claimTouch(int fingerId) {
    // Only this frame's copy changes. The backend is not told, so the next poll reports the finger
    // as if nothing had been claimed.
    for (Touch& t : frame_.touches)
        if (t.fingerId == fingerId) t.phase = TouchPhase::Cancelled;
}

void Input::runStage(FrameStage stage) {
    if (stage != FrameStage::Input) return;
    // A backend may leave the frame untouched, as the scripted one does with an empty queue.
    // Without the clear, the last frame's touches and keys would repeat.
    frame_.clear();
    if (backend_) backend_->poll(frame_);
}

// --- scripted backend --------------------------------------------------------------------------

InputFrame& ScriptedInput::at(int frameOffset) {
    if (frameOffset < 0)
        throw std::invalid_argument("ScriptedInput: frame offset " + std::to_string(frameOffset) +
                                    " is in the past");
    auto i = static_cast<size_t>(frameOffset);
    // Offset 0 is the frame the next poll takes. Skipped offsets become empty frames: offset 3 on
    // an empty queue makes four, the first three without input.
    if (queue_.size() <= i) queue_.resize(i + 1);
    return queue_[i];
}

void ScriptedInput::touch(int frameOffset, TouchPhase phase, Vec2 position, int fingerId) {
    InputFrame& f = at(frameOffset);
    for (Touch& t : f.touches)
        if (t.fingerId == fingerId) {
            // A second entry for the same finger replaces the first, which keeps ids unique within
            // the frame as the sort in poll() expects.
            t.phase = phase;
            t.position = position;
            return;
        }
    f.touches.push_back({fingerId, phase, position});
}

void ScriptedInput::key(int frameOffset, std::string name) {
    at(frameOffset).keys.push_back(std::move(name));
}

int ScriptedInput::stroke(Vec2 from, Vec2 to, int frames, int startOffset, int fingerId) {
    if (frames < 1)
        throw std::invalid_argument(
            "ScriptedInput: a stroke needs at least 1 frame between touch-down and "
            "lift-off, got " +
            std::to_string(frames));
    touch(startOffset, TouchPhase::Began, from, fingerId);
    for (int k = 1; k < frames; ++k) {
        // From x = 0 to x = 40 with frames = 4, the finger begins at 0, moves to 10, 20 and 30,
        // and ends at 40. With frames = 1 there are no moves.
        float f = static_cast<float>(k) / static_cast<float>(frames);
        touch(startOffset + k, TouchPhase::Moved, from + (to - from) * f, fingerId);
    }
    touch(startOffset + frames, TouchPhase::Ended, to, fingerId);
    // Both end frames count, so 4 gives 5. startOffset is not included; add it to find the first
    // offset after the stroke.
    return frames + 1;
}

int ScriptedInput::tap(Vec2 at, int frames, int startOffset, int fingerId) {
    // With more than one frame, the frames in between are reported as moved although the position
    // stays the same.
    return stroke(at, at, frames, startOffset, fingerId);
}

int ScriptedInput::cancel(Vec2 at, int startOffset, int fingerId) {
    touch(startOffset, TouchPhase::Began, at, fingerId);
    touch(startOffset + 1, TouchPhase::Stationary, at, fingerId);
    touch(startOffset + 2, TouchPhase::Cancelled, at, fingerId);
    return 3;
}

void ScriptedInput::poll(InputFrame& frame) {
    if (queue_.empty()) return;
    // Replaces the whole frame, and the pop then brings every later offset one closer.
    frame = std::move(queue_.front());
    queue_.pop_front();
    // Oldest finger first; a script names fingers in the order they went down. Finger ids are
    // unique within a frame, so a plain sort is exact (and, unlike a stable one, needs no buffer).
    std::sort(frame.touches.begin(), frame.touches.end(),
              [](const Touch& a, const Touch& b) { return a.fingerId < b.fingerId; });
}

}  // namespace platform
