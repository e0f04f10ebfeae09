// Helpers for building small scenes in tests: a scene, a frame runner, and log capture.
#pragma once

#include "platform/core/Scene.h"
#include "platform/log/Log.h"

#include <cmath>

namespace testing_support {

// Runs `n` frames of `dt` seconds.
inline void runFrames(platform::Scene& scene, int n, float dt = 1.f / 60.f) {
    for (int i = 0; i < n; ++i) scene.frame(dt);
}

// Runs frames until at least `seconds` of game time have passed (ceil(seconds / dt) frames).
inline void runFor(platform::Scene& scene, float seconds, float dt = 1.f / 60.f) {
    int n = static_cast<int>(std::ceil(seconds / dt - 1e-4));
    runFrames(scene, n, dt);
}

}  // namespace testing_support
