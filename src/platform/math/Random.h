// The seedable random source of a run. Every game owns one (Context::random) and every draw in
// the game goes through it, so one seed reproduces a whole run. Both ends of a range can come out, for
// integers and for floats.
#pragma once

#include <cstdint>

namespace platform {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);

    uint32_t nextU32();
    // Uniform integer from min(a, b) to max(a, b), both included.
    int32_t range(int32_t a, int32_t b);
    // Uniform float from min(a, b) to max(a, b), both included.
    float range(float a, float b);
    // Uniform float in [0, 1].
    float value();

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace platform
