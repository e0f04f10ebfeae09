// A game's services, and the numbering of the per-game variables.
#include "platform/core/Context.h"

#include <atomic>

namespace platform {

Context::~Context() {
    // The per-game values go before the table they may still hold handles of.
    for (size_t i = slots_.size(); i-- > 0;) slots_[i].reset();
}

namespace detail {
size_t nextPerGameIndex() {
    // Indices are handed out once per variable, at its construction, and never change: like the
    // kind registry, this is shared by every game and fixed once filled.
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

}  // namespace platform
