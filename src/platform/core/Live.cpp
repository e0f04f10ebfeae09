#include "platform/core/Live.h"

namespace platform {

std::vector<uint32_t>& LiveTable::generations() {
    static std::vector<uint32_t> g{0};  // slot 0 is never handed out
    return g;
}

std::vector<uint32_t>& LiveTable::freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}

LiveHandle LiveTable::acquire() {
    auto& g = generations();
    auto& f = freeSlots();
    uint32_t slot;
    if (!f.empty()) {
        slot = f.back();
        f.pop_back();
    } else {
        slot = static_cast<uint32_t>(g.size());
        g.push_back(0);
    }
    uint32_t gen = g[slot] + 1;
    if (gen == 0) gen = 1;
    g[slot] = gen;
    return {slot, gen};
}

void LiveTable::kill(LiveHandle h) {
    auto& g = generations();
    if (h.generation != 0 && h.slot < g.size() && g[h.slot] == h.generation) {
        uint32_t next = h.generation + 1;
        g[h.slot] = next == 0 ? 1 : next;
    }
}

void LiveTable::release(LiveHandle h) {
    if (h.generation != 0 && h.slot != 0 && h.slot < generations().size()) freeSlots().push_back(h.slot);
}

}  // namespace platform
