/*
 * Converts rotations to and from Euler angles and measures angles between vectors, guarding the
 * spots where rounding or zero length would spoil the result.
 */
#include "platform/math/Math.h"

#include <cfenv>

namespace platform {

Quat slerp(const Quat& a, const Quat& b, float t) {
    return glm::slerp(a, b, clamp01(t));
}

Vec3 normalized(Vec3 v) {
    float len = length(v);
    return len > 0.f ? v / len : Vec3(0.f);
}

float angleDegrees(Vec3 from, Vec3 to) {
    double denom = std::sqrt(double(glm::dot(from, from)) * double(glm::dot(to, to)));
    if (denom < 1e-15) return 0.f;
    double c = double(glm::dot(from, to)) / denom;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN.
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    return static_cast<float>(std::acos(c) * 180.0 / 3.14159265358979323846);
}

Quat quatFromEuler(Vec3 d) {
    Vec3 r = glm::radians(d);
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

Vec3 eulerFromQuat(const Quat& q) {
    // Inverse of qy * qx * qz (rotation matrix R = Ry Rx Rz).
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]; R(1,2) = -sin(x)
    float sx = -m[2][1];
    sx = sx < -1.f ? -1.f : (sx > 1.f ? 1.f : sx);
    float x = std::asin(sx);
    float y, z;
    // Near x = 90 or -90 degrees, y and z turn about one axis and only their combination is
    // recoverable, so y takes it all: (90, 30, 10) returns as (90, 20, 0).
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    // fmod keeps the sign, so -90 needs a full turn added to become 270; values within 1e-4 of 0
    // or 360 snap to 0.
    auto wrap = [](float deg) {
        float w = std::fmod(deg, 360.f);
        if (w < 0.f) w += 360.f;
        if (w >= 360.f - 1e-4f) w = 0.f;
        return std::fabs(w) < 1e-4f ? 0.f : w;
    };
    return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

}  // namespace platform
