#include "platform/math/Random.h"

namespace platform {

// PCG-XSH-RR 32: small, fast, and the same sequence on every compiler and standard library
// (the standard distributions are not, which would break byte-identical replays across builds).
void Random::reseed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    nextU32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    nextU32();
}

uint32_t Random::nextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int32_t Random::range(int32_t a, int32_t b) {
    int64_t lo = a < b ? a : b;
    int64_t hi = a < b ? b : a;
    uint64_t span = static_cast<uint64_t>(hi - lo) + 1u;
    if (span > 0xffffffffULL) return static_cast<int32_t>(lo + nextU32());
    // Rejection keeps the draw unbiased.
    uint32_t s = static_cast<uint32_t>(span);
    uint32_t limit = static_cast<uint32_t>((0x100000000ULL / s) * s - 1u);
    uint32_t r;
    do {
        r = nextU32();
    } while (r > limit);
    return static_cast<int32_t>(lo + r % s);
}

float Random::value() {
    // 24 random bits over 2^24 - 1 steps reaches both 0 and 1 exactly.
    return static_cast<float>(nextU32() >> 8) / 16777215.0f;
}

float Random::range(float a, float b) {
    float lo = a < b ? a : b;
    float hi = a < b ? b : a;
    float v = lo + (hi - lo) * value();
    return v > hi ? hi : v;
}

}  // namespace platform
