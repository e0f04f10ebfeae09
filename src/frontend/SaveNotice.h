// The notice a player sees when progress cannot be saved: each new cause the settings store
// hands out is shown for a few seconds, one after the other, by the window and the page.
#pragma once

#include "platform/settings/SettingsStore.h"

#include <deque>
#include <string>

namespace frontend {

class SaveNotice {
  public:
    static constexpr double kShownSeconds = 8.0;

    // Takes the store's new notices; `now` is any clock in seconds that only goes forward.
    // Returns the text to show now, or nullptr.
    const std::string* update(platform::SettingsStore& store, double now) {
        for (std::string n = store.takeNotice(); !n.empty(); n = store.takeNotice())
            waiting_.push_back(std::move(n));
        if (!shown_.empty() && now >= until_) shown_.clear();
        if (shown_.empty() && !waiting_.empty()) {
            shown_ = std::move(waiting_.front());
            waiting_.pop_front();
            until_ = now + kShownSeconds;
        }
        return shown_.empty() ? nullptr : &shown_;
    }

  private:
    std::deque<std::string> waiting_;
    std::string shown_;
    double until_ = 0;
};

}  // namespace frontend
