// A developer overlay: the smoothed frame time and frame rate in the top-left corner of the screen.
#pragma once

#include "platform/core/Component.h"

#include <string>

namespace game {

class FpsDisplay : public platform::Component {
  public:
    static void bind(platform::KindBuilder<FpsDisplay>& k);

    void ToUpdate();
    // "FPS : 16.7 ms (60 fps)" for a smoothed frame time in seconds; a time of 0 reads as an
    // infinite rate.
    static std::string labelText(float smoothedSeconds);
    float smoothedFrameTime() const { return deltaTime; }

    void onFirstActive() override;
    void onDestroy() override;
    void onGui() override;

  private:
    float deltaTime = 0.f;  // seconds, smoothed: each frame moves it a tenth of the way
};

}  // namespace game
