/*
 * Queues raw events as they arrive and turns them into touches in poll(). fingers_ carries the
 * fingers that are down from one poll to the next, while seen_ holds this frame's phase for each.
 * Once a finger has gone down or up in a frame, its further events go back into the queue. Down,
 * up, down between two polls thus gives began, ended and began in three successive frames.
 */
#include "platform/input/EventInput.h"

#include <algorithm>

namespace platform {

void EventInput::pointerDown(int fingerId, Vec2 position) {
    events_.push_back({fingerId, Kind::Down, position});
}

void EventInput::pointerMove(int fingerId, Vec2 position) {
    events_.push_back({fingerId, Kind::Move, position});
}

void EventInput::pointerUp(int fingerId, Vec2 position) {
    events_.push_back({fingerId, Kind::Up, position});
}

void EventInput::pointerCancel(int fingerId) {
    events_.push_back({fingerId, Kind::Cancel, Vec2(0.f)});
}

void EventInput::keyPressed(std::string name) {
    keys_.push_back(std::move(name));
}

EventInput::Finger* EventInput::finger(int id) {
    for (Finger& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

EventInput::Seen* EventInput::seen(int id) {
    for (Seen& s : seen_)
        if (s.id == id) return &s;
    return nullptr;
}

void EventInput::poll(InputFrame& frame) {
    // The phase of each finger this frame, found by walking the events in arrival order.
    seen_.clear();
    // Every finger already down starts as stationary, and its events below change that.
    for (const Finger& f : fingers_) seen_.push_back({f.id, TouchPhase::Stationary, f.position, false});
    carried_.clear();
    for (const RawEvent& e : events_) {
        Seen* s = seen(e.finger);
        // Carrying over all later events of the finger, moves included, keeps them in order.
        if (s && s->settled) {
            carried_.push_back(e);
            continue;
        }
        switch (e.kind) {
            case Kind::Down:
                if (s) break;  // already down: a repeated press changes nothing
                seen_.push_back({e.finger, TouchPhase::Began, e.position, true});
                fingers_.push_back({e.finger, e.position});
                break;
            case Kind::Move:
                if (!s) break;  // a hover, or the tail of a finger already lifted
                // Several moves in one frame collapse into one touch at the last position.
                s->phase = TouchPhase::Moved;
                s->position = e.position;
                if (Finger* f = finger(e.finger)) f->position = e.position;
                break;
            case Kind::Up:
            case Kind::Cancel:
                if (!s) break;
                s->phase = e.kind == Kind::Up ? TouchPhase::Ended : TouchPhase::Cancelled;
                // A cancel event carries only a placeholder position, so the last known one stays.
                if (e.kind == Kind::Up) s->position = e.position;
                s->settled = true;
                // The seen_ entry remains, so the lift is still reported this frame.
                std::erase_if(fingers_, [&](const Finger& f) { return f.id == e.finger; });
                break;
        }
    }
    // The carried events come before whatever arrives next. Swapping keeps both buffers' memory.
    events_.swap(carried_);

    // Oldest finger first: seen_ lists the fingers in the order they went down.
    for (const Seen& s : seen_) frame.touches.push_back({s.id, s.phase, s.position});
    for (std::string& k : keys_)
        if (std::find(frame.keys.begin(), frame.keys.end(), k) == frame.keys.end())
            frame.keys.push_back(std::move(k));
    keys_.clear();
}

}  // namespace platform
