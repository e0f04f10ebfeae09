// Liveness of scene objects and components. Each one holds a cell of its game's liveness table and
// a generation; a handle compares its generation with the cell's, so a handle to something
// destroyed reads as absent at once, and a reused cell never revives an old handle. Every game
// (Context) has its own table; cells never move while the table lives, so a handle checks its
// cell directly, and a handle must not be used once its game is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct LiveHandle {
    const uint32_t* cell = nullptr;  // null: the null handle
    uint32_t generation = 0;         // never 0 for a real handle
    uint32_t slot = 0;               // the cell's index in its table (identity, for keys and logs)
    bool operator==(const LiveHandle&) const = default;
};

class LiveTable {
  public:
    LiveTable() = default;
    LiveTable(const LiveTable&) = delete;
    LiveTable& operator=(const LiveTable&) = delete;

    LiveHandle acquire();
    // The handle and every copy of it read as absent from now on; the cell stays reserved.
    void kill(LiveHandle h);
    // The cell may be reused (the memory behind it is gone).
    void release(LiveHandle h);
    static bool alive(LiveHandle h) { return h.cell != nullptr && *h.cell == h.generation; }
    // Cells handed out and not released (for tests of memory that stays flat).
    size_t liveCount() const { return size_ - free_.size(); }

  private:
    static constexpr uint32_t kChunkBits = 10;  // 1,024 cells a chunk: chunks never move
    uint32_t* cell(uint32_t slot) const {
        return &chunks_[slot >> kChunkBits][slot & ((1u << kChunkBits) - 1)];
    }
    bool owns(LiveHandle h) const { return h.cell != nullptr && h.slot < size_ && h.cell == cell(h.slot); }

    std::vector<std::unique_ptr<uint32_t[]>> chunks_;
    std::vector<uint32_t> free_;
    uint32_t size_ = 0;
};

// Base of everything a Ref can point at. It reads as alive once it has joined its game's table
// (objects when they are made, components when they are added to an object) and until it is
// destroyed.
class Tracked {
  public:
    Tracked() = default;
    explicit Tracked(LiveTable& table) { track(table); }
    Tracked(const Tracked& other) {
        if (other.table_) track(*other.table_);
    }
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked() {
        if (table_) {
            table_->kill(handle_);
            table_->release(handle_);
        }
    }
    LiveHandle liveHandle() const { return handle_; }
    bool alive() const { return LiveTable::alive(handle_); }
    // Joins a table; the engine calls it when it adopts the object. No effect once joined.
    void track(LiveTable& table) {
        if (table_) return;
        table_ = &table;
        handle_ = table.acquire();
    }

  protected:
    void markDead() {
        if (table_) table_->kill(handle_);
    }

  private:
    LiveTable* table_ = nullptr;
    LiveHandle handle_;
};

}  // namespace platform
