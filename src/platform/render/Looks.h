// Looks: how an object is drawn, as data on the object — a small list of coloured boxes in the
// object's local space (low-poly voxel art), an optional soft blob shadow on the ground, a
// shimmer for water and a trot for walkers. Read by the renderer only; nothing in the game rules looks at it.
// Plain data: a renderer keeps what it derives from it on its own side.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One box: its centre and full edge lengths in the object's local space (before the object's
// scale), a turn in Euler degrees about its own centre, and a colour: a name from the palette
// file or "#rrggbb".
struct LookBox {
    Vec3 center{0.f};
    Vec3 size{1.f};
    Vec3 rotation{0.f};
    std::string color;
    bool operator==(const LookBox&) const = default;
};

template <>
struct FieldTraits<LookBox> : FieldTraitsBase<LookBox> {
    static constexpr const char* name = "box";
    // {"center": [x, y, z], "size": [x, y, z], "color": NAME, "rotation": [x, y, z]}; size and
    // rotation may be left out (1 and 0), any other key is an error.
    static bool fromJson(LookBox& dst, const nlohmann::json& j, LoadContext& ctx);
};

// A list of boxes is read as any list is, and kept by a loader that keeps values (a scene of
// a thousand boxes is read once per process, not once per game).
template <>
struct FieldTraits<std::vector<LookBox>> : FieldTraitsBase<std::vector<LookBox>> {
    static constexpr const char* name = "array";
    static bool fromJson(std::vector<LookBox>& dst, const nlohmann::json& j, LoadContext& ctx);
};

class Looks : public Component {
  public:
    static void bind(KindBuilder<Looks>& k);

    std::vector<LookBox> boxes;
    // Half extents of the blob shadow on the ground under the object, along its local x and z
    // (world units before scale); zero draws none.
    Vec2 shadow{0.f};
    // A gentle moving ripple over the boxes' colour, for water.
    bool shimmer = false;
    // A trot while the object moves: the boxes rise by up to `bob` (world units) and back with
    // each `stride` units the object travels along its own +z. Drawn from where the object
    // stands now, so a standing object stands still. Zero bob: none.
    float bob = 0.f;
    float stride = 0.5f;
};

}  // namespace platform
