#include "game/core/globalUpdateManager.h"

#include <algorithm>

namespace game {

void globalUpdateManager::bind(platform::KindBuilder<globalUpdateManager>& k) {
    k.name("globalUpdateManager");
    k.op<&globalUpdateManager::updateDeltaTimeData>("updateDeltaTimeData");
}

void globalUpdateManager::apply(const PendingChange& c) {
    auto& list = globalUpdateDg.bindings;
    if (c.add) {
        list.push_back(c.binding);
        return;
    }
    auto it = std::find(list.rbegin(), list.rend(), c.binding);
    if (it != list.rend()) list.erase(std::next(it).base());
}

void globalUpdateManager::registerUpdateDg(const updateDelegate& obj) {
    for (const auto& b : obj.bindings) {
        if (dispatching_) pending_.push_back({b, true});
        else apply({b, true});
    }
}

void globalUpdateManager::UnregisterUpdateDg(const updateDelegate& obj) {
    for (const auto& b : obj.bindings) {
        if (dispatching_) pending_.push_back({b, false});
        else apply({b, false});
    }
}

void globalUpdateManager::ClearDelegate(updateDelegate& list) {
    while (!list.bindings.empty()) list.bindings.erase(list.bindings.begin());
}

void globalUpdateManager::updateDeltaTimeData() { deltaTime = scene().deltaTime(); }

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
    for (const auto& b : globalUpdateDg.bindings) b();
}

}  // namespace game
