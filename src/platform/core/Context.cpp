// The thread's contexts and which of them is current.
#include "platform/core/Context.h"

#include <atomic>
#include <stdexcept>

namespace platform {

Context::Context() {
    older_ = newest_;
    if (older_) older_->newer_ = this;
    newest_ = this;
    current_ = this;
}

Context::~Context() {
    if (newer_) newer_->older_ = older_;
    if (older_) older_->newer_ = newer_;
    if (newest_ == this) newest_ = older_;
    if (current_ == this) current_ = newest_;
    // The per-game values go before the table they may still hold handles of.
    for (size_t i = slots_.size(); i-- > 0;) slots_[i].reset();
}

bool Context::isLive(const Context* c) {
    for (const Context* k = newest_; k; k = k->older_)
        if (k == c) return true;
    return false;
}

void Context::noContext() {
    throw std::logic_error(
        "no game is running on this thread: per-game state needs a live context (a platform::Scene)");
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
