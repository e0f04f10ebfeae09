// Vectors, quaternions and the few helpers the game needs, on glm. Interpolation factors are
// clamped to [0, 1]; angles are in degrees unless a name says otherwise.
#pragma once

#include "platform/math/MathTypes.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>

namespace platform {

inline float clamp01(float t) {
    return t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
}

inline float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
inline Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * clamp01(t);
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp01(t);
}
Quat slerp(const Quat& a, const Quat& b, float t);

inline float length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
inline float length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
inline float distance(Vec2 a, Vec2 b) {
    return length(b - a);
}
inline float distance(Vec3 a, Vec3 b) {
    return length(b - a);
}
Vec3 normalized(Vec3 v);  // the zero vector stays zero

// Unsigned angle between two vectors in degrees, 0 to 180; 0 when either is (nearly) zero.
float angleDegrees(Vec3 from, Vec3 to);

// Rotation from Euler angles in degrees, applied about z, then x, then y (so yaw is outermost).
Quat quatFromEuler(Vec3 degrees);
// The inverse of quatFromEuler, each angle in [0, 360).
Vec3 eulerFromQuat(const Quat& q);

// Truncation toward zero, as an integer conversion does.
inline int32_t truncToInt(float v) {
    return static_cast<int32_t>(v);
}

// Rounding to the nearest integer, halves to the even neighbour.
inline float roundHalfEven(float v) {
    return std::nearbyint(v);
}

}  // namespace platform
