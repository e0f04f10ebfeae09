// The liveness table: cells in fixed chunks, reused through a free list.
#include "platform/core/Live.h"

namespace platform {

LiveHandle LiveTable::acquire() {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = size_++;
        if ((slot >> kChunkBits) >= chunks_.size()) {
            chunks_.push_back(std::make_unique<uint32_t[]>(size_t{1} << kChunkBits));  // zeroed
            // Room to free every cell: releasing (when the memory of the destroyed is freed, in
            // a frame that may create nothing) then never allocates.
            free_.reserve(chunks_.size() << kChunkBits);
        }
    }
    uint32_t* c = cell(slot);
    uint32_t gen = *c + 1;
    if (gen == 0) gen = 1;
    *c = gen;
    return {c, gen, slot};
}

void LiveTable::kill(LiveHandle h) {
    if (!owns(h) || *h.cell != h.generation) return;
    uint32_t next = h.generation + 1;
    *cell(h.slot) = next == 0 ? 1 : next;
}

void LiveTable::release(LiveHandle h) {
    if (owns(h)) free_.push_back(h.slot);
}

}  // namespace platform
