// PlayerMovement: the player's hops on the unit grid. Each command asks for one hop of one cell
// (forward +x, back -x, left +z, right -z); a hop is refused while another runs, outside the
// lateral band, behind the camera's backward limit, or into an obstacle found by a one-unit ray.
// An accepted hop runs 0.1 s through a vector3Lerp and raises WalkHandler, or WalkToWaterHandler
// once the player has hopped into water.
#pragma once

#include "game/core/lerpMoveSystem.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/math/Math.h"

#include <memory>

namespace game {

class PlayerMovement final : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerMovement>& k);

    static constexpr float HOP_TIME = 0.1f;  // seconds per hop

    // The current or last hop; replaced by a fresh one at every accepted hop.
    std::unique_ptr<vector3Lerp> MoveLerp = std::make_unique<vector3Lerp>();
    platform::Event WalkHandler;
    // Set when a hop's probe meets water; never cleared for this player.
    bool InToWater = false;

    // The main camera's world x plus 3, truncated toward zero: no backward hop may end below it.
    // Without a main camera, the largest integer: no backward hop at all.
    int32_t MoveXLimit() const;

    void CommandMoveUP() { CommandMove({1, 0}); }
    void CommandMoveDown() { CommandMove({-1, 0}); }
    void CommandMoveLeft() { CommandMove({0, 1}); }
    void CommandMoveRight() { CommandMove({0, -1}); }
    // Dir.x steps along world x, Dir.y along world z.
    void CommandMove(platform::Vec2i Dir);
    // True when something other than a chest or water lies within one unit along Dir.
    bool CheckPointRaycast(platform::Vec2 Dir);
    // Faces the animal: rotation (0, Angles, 0) in degrees.
    void ChangeRotation(float Angles);
    void ToUpdate();

    void onCreate() override;
    void onFirstActive() override;
    void onDestroy() override;

  private:
    platform::Transform* _transform = nullptr;  // the player's own, cached when first active
    platform::Transform& own() const { return _transform ? *_transform : transform(); }

    int32_t MoveZLimit = 0;  // half-width of the band in cells; scene data sets it
    platform::Event WalkToWaterHandler;
};

}  // namespace game
