// Keyframed curves evaluated at a time: cubic Hermite between keys, held flat outside them.
// Scene data describes them as lists of keys; easing and animation clips use them.
#pragma once

#include <vector>

namespace platform {

struct Keyframe {
    float time = 0.f;
    float value = 0.f;
    float inTangent = 0.f;
    float outTangent = 0.f;
};

class Curve {
  public:
    Curve() = default;
    explicit Curve(std::vector<Keyframe> keys);
    static Curve linear(float t0, float v0, float t1, float v1);
    static Curve constant(float v);

    float evaluate(float t) const;
    bool empty() const { return keys_.empty(); }
    const std::vector<Keyframe>& keys() const { return keys_; }
    float duration() const { return keys_.empty() ? 0.f : keys_.back().time; }

  private:
    std::vector<Keyframe> keys_;  // sorted by time
};

}  // namespace platform
