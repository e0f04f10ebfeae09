// Camera: the lens of the object it sits on (the scene's main camera). The object's world
// transform places the eye; it looks along its local +z with +y up. The renderer reads the
// lens each frame; the camera follow only moves the object.
#pragma once

#include "platform/core/Component.h"

namespace platform {

class Camera : public Component {
  public:
    static void bind(KindBuilder<Camera>& k);

    float fieldOfView = 60.f;  // vertical, degrees
    // On narrow (portrait) screens the vertical angle widens until the horizontal one is at
    // least this (degrees; 0: never), so the play keeps its width on a phone held upright.
    float minHorizontalFieldOfView = 0.f;
    float nearClip = 0.3f;  // world units
    float farClip = 100.f;
    // Distance fog from the eye: none before fogStart, all sky colour at fogEnd (0 and 0: none).
    float fogStart = 0.f;
    float fogEnd = 0.f;
};

}  // namespace platform
