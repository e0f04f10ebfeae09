// EventInput: an input backend fed with raw pointer and key events as a window or a browser
// page delivers them, between frames and at any rate. Each poll turns what arrived since the
// last frame into the frame's touches with their phases:
//
//   a finger that went down             began, at the down position
//   a finger that is down and moved     moved, at its latest position
//   a finger that is down and did not   stationary
//   a finger that went up / was lost    ended / cancelled, at its last position
//
// A finger shows one phase per frame and no stroke is lost: a press and release that both
// arrive between two frames give began in one frame and ended in the next, and a second press
// of the same finger waits for the frame after its release. Positions are taken as given:
// callers convert to screen pixels with the origin at the bottom-left (flip y for windows).
#pragma once

#include "platform/input/Input.h"

#include <string>
#include <vector>

namespace platform {

class EventInput : public InputBackend {
  public:
    void pointerDown(int fingerId, Vec2 position);
    void pointerMove(int fingerId, Vec2 position);
    void pointerUp(int fingerId, Vec2 position);
    // The system took the finger away (a gesture of its own, the window lost focus).
    void pointerCancel(int fingerId);
    void keyPressed(std::string name);

    // Fingers down as of the last poll.
    int activeFingers() const { return static_cast<int>(fingers_.size()); }

    void poll(InputFrame& frame) override;

  private:
    enum class Kind { Down, Move, Up, Cancel };
    struct RawEvent {
        int finger;
        Kind kind;
        Vec2 position;
    };
    struct Finger {
        int id;
        Vec2 position;
    };

    struct Seen {
        int id;
        TouchPhase phase;
        Vec2 position;
        bool settled;  // went down or up this frame: its later events wait for the next
    };

    Finger* finger(int id);
    Seen* seen(int id);

    std::vector<RawEvent> events_;  // arrived since the last poll, in order
    std::vector<Finger> fingers_;   // down, in the order they went down
    std::vector<std::string> keys_;
    // Scratch of poll, kept so that steady input allocates nothing.
    std::vector<RawEvent> carried_;
    std::vector<Seen> seen_;
};

}  // namespace platform
