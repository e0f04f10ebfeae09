// Marquee: the component on the double-reward banner. It scrolls its object leftward at `speed`
// local units per second and, once past -canvasWidth, jumps back to +canvasWidth; with the
// defaults one full pass takes 10.8 s. Takes its own per-frame step.
#pragma once

#include "platform/core/Component.h"

#include <string>

namespace game {

class Marquee : public platform::Component {
  public:
    Marquee() { useFrameStep(); }
    static void bind(platform::KindBuilder<Marquee>& k);

    float canvasWidth = 1080.f;  // wrap distance, local units
    float speed = 200.f;         // local units per second, leftward

    // The text label on the banner's own object shows s.
    void setText(const std::string& s);

    void onFrame() override;
};

}  // namespace game
