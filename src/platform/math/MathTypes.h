// The engine's vector types and the names of its quaternion and matrix types, without glm's
// functions: for headers that hold vectors and pass quaternions and matrices by reference. The
// vectors come with their arithmetic; Math.h adds the quaternion and matrix types themselves
// (whose headers bring in all of glm's functions) and the helpers.
#pragma once

#include <glm/ext/vector_float2.hpp>
#include <glm/ext/vector_float3.hpp>
#include <glm/ext/vector_int2.hpp>
#include <glm/fwd.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec2i = glm::ivec2;
using Quat = glm::quat;  // (w, x, y, z); the identity is (1, 0, 0, 0)
using Mat4 = glm::mat4;  // column-major

}  // namespace platform
