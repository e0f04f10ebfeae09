// Liveness of scene objects and components. Each one holds a slot in a process-wide table and
// a generation; a handle compares its generation with the slot's, so a handle to something
// destroyed reads as absent at once, and a reused slot never revives an old handle.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct LiveHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: null
    bool operator==(const LiveHandle&) const = default;
};

class LiveTable {
  public:
    static LiveHandle acquire();
    // The handle and every copy of it read as absent from now on; the slot stays reserved.
    static void kill(LiveHandle h);
    // The slot may be reused (the memory behind it is gone).
    static void release(LiveHandle h);
    static bool alive(LiveHandle h) {
        return h.generation != 0 && h.slot < generations().size() && generations()[h.slot] == h.generation;
    }

  private:
    static std::vector<uint32_t>& generations();
    static std::vector<uint32_t>& freeSlots();
};

// Base of everything a Ref can point at.
class Tracked {
  public:
    Tracked() : handle_(LiveTable::acquire()) {}
    Tracked(const Tracked&) : handle_(LiveTable::acquire()) {}
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked() {
        LiveTable::kill(handle_);
        LiveTable::release(handle_);
    }
    LiveHandle liveHandle() const { return handle_; }
    bool alive() const { return LiveTable::alive(handle_); }

  protected:
    void markDead() { LiveTable::kill(handle_); }

  private:
    LiveHandle handle_;
};

}  // namespace platform
