// A stopwatch: once started, adds the frame time to `Timer` every frame and announces it. A stop
// keeps the value, so a later start resumes from it. Registered with the frame dispatcher as soon
// as it is active; counts only between a start and a stop.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

#include <optional>

namespace game {

class TimeCounter : public platform::Component {
  public:
    static void bind(platform::KindBuilder<TimeCounter>& k);

    float Timer = 0.f;                         // seconds counted
    platform::FloatEvent ValueChangedHandler;  // Timer, after every counted frame

    // Replaces the per-frame work with one counting step, so starting twice still counts once.
    void StartCount();
    void StopCount();

    bool counting() const { return UpdateHandler && UpdateHandler->listenerCount() > 0; }

    void onFirstActive() override;
    void onDestroy() override;

  private:
    void ToUpdate();
    void Counting();

    std::optional<platform::Event> UpdateHandler;
};

}  // namespace game
