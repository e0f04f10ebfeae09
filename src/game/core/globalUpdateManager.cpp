#include "game/core/globalUpdateManager.h"

#include "platform/core/Scene.h"

#include <algorithm>

namespace game {

void globalUpdateManager::bind(platform::KindBuilder<globalUpdateManager>& k) {
    k.name("globalUpdateManager");
    k.op<&globalUpdateManager::updateDeltaTimeData>("updateDeltaTimeData");
}

void globalUpdateManager::apply(const PendingChange& c) {
    auto& list = globalUpdateDg.bindings;
    switch (c.change) {
        case Change::Add:
            list.push_back(c.binding);
            return;
        case Change::Remove: {
            auto it = std::find(list.rbegin(), list.rend(), c.binding);
            if (it != list.rend()) list.erase(std::next(it).base());
            return;
        }
        case Change::Clear:
            list.clear();
            return;
        case Change::Forget: {
            std::erase_if(list, [&c](const updateDelegate::Binding& b) { return b.instance() == c.target; });
            return;
        }
    }
}

void globalUpdateManager::change(const PendingChange& c) {
    if (dispatching_)
        pending_.push_back(c);
    else
        apply(c);
}

void globalUpdateManager::registerUpdateDg(const updateDelegate& obj) {
    // Passing the dispatcher's own list would append to the vector being read.
    if (&obj == &globalUpdateDg) return registerUpdateDg(updateDelegate(obj));
    for (const auto& b : obj.bindings) change({b, Change::Add});
}

void globalUpdateManager::UnregisterUpdateDg(const updateDelegate& obj) {
    if (&obj == &globalUpdateDg) return UnregisterUpdateDg(updateDelegate(obj));
    for (const auto& b : obj.bindings) change({b, Change::Remove});
}

void globalUpdateManager::forgetTarget(const void* target) {
    change({{}, Change::Forget, target});
}

void globalUpdateManager::ClearDelegate(const platform::Context& game, updateDelegate& list) {
    // Clearing the list of a dispatch in progress waits for its end, like any other change, so
    // the dispatch keeps walking the list it started with.
    if (auto d = instance(game); d && d->dispatching_ && &list == &d->globalUpdateDg) {
        d->pending_.push_back({{}, Change::Clear});
        return;
    }
    list.bindings.clear();
}

void globalUpdateManager::updateDeltaTimeData() {
    deltaTime.in(scene()) = scene().deltaTime();
}

void globalUpdateManager::onFrame() {
    updateDeltaTimeData();
    if (globalUpdateDg.empty()) return;
    // Changes made by callbacks are queued and applied in order after the dispatch, which is the
    // same as dispatching a copy of the list without paying for the copy.
    dispatching_ = true;
    struct Finish {
        globalUpdateManager& self;
        ~Finish() {
            self.dispatching_ = false;
            for (const auto& c : self.pending_) self.apply(c);
            self.pending_.clear();
        }
    } finish{*this};
    // By index, and each binding copied before its call: the vector is not meant to change during
    // a dispatch, but a direct write to the public list must not leave this loop reading freed
    // memory.
    const auto& list = globalUpdateDg.bindings;
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        const updateDelegate::Binding b = list[i];
        b();
    }
}

}  // namespace game
