// A countdown: a FullGenVal that, once started, lowers its value by the frame time every frame
// (through the clamped Lost, so it raises lost and value events each frame, and zero from the
// frame it reaches 0 on, until stopped). It registers with the frame dispatcher as soon as it is
// active but counts only between a start and a stop.
#pragma once

#include "game/core/GenVal.h"
#include "platform/core/Event.h"

#include <optional>

namespace game {

class TimeCountDown : public FullGenVal {
  public:
    static void bind(platform::KindBuilder<TimeCountDown>& k);

    // Cur := Max, announces it, and starts counting.
    void Init() override;
    // Replaces the per-frame work with one countdown step, so starting twice still counts once.
    void StartCountdown();
    void StopCountdown();

    bool counting() const { return UpdateHandler && UpdateHandler->listenerCount() > 0; }

    void onFirstActive() override;
    void onDestroy() override;

  private:
    void ToUpdate();
    void Countdowning();

    // The per-frame work: absent before the first start, one step while counting, empty after a stop.
    std::optional<platform::Event> UpdateHandler;
};

}  // namespace game
