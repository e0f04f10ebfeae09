#include "game/core/lerpMoveSystem.h"

namespace game {

// The factor is clamped by the math helpers, so a last step past 1 (or a curve that overshoots)
// never extrapolates.
float FloatLerp::doPart(float& from, float& to, float& factor) {
    var = platform::lerp(from, to, factor);
    return var;
}

platform::Vec3 vector3Lerp::doPart(platform::Vec3& from, platform::Vec3& to, float& factor) {
    var = platform::lerp(from, to, factor);
    return var;
}

platform::Quat QuaternionLerp::doPart(platform::Quat& from, platform::Quat& to, float& factor) {
    var = platform::slerp(from, to, factor);
    return var;
}

}  // namespace game
