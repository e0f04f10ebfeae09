#include "game/player/PlayerMovement.h"

#include "game/core/globalUpdateManager.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"

#include <cmath>
#include <limits>

namespace game {

namespace {
// Chests listening to the hops at once: those on the chunks of the chain, with room to spare.
constexpr size_t kHopListeners = 16;
}  // namespace

void PlayerMovement::bind(platform::KindBuilder<PlayerMovement>& k) {
    k.name("PlayerMovement");
    k.field<&PlayerMovement::MoveZLimit>("MoveZLimit");
    k.field<&PlayerMovement::WalkHandler>("WalkHandler");
    k.field<&PlayerMovement::WalkToWaterHandler>("WalkToWaterHandler");
    k.field<&PlayerMovement::InToWater>("InToWater");
    k.op<&PlayerMovement::CommandMoveUP>("CommandMoveUP");
    k.op<&PlayerMovement::CommandMoveDown>("CommandMoveDown");
    k.op<&PlayerMovement::CommandMoveLeft>("CommandMoveLeft");
    k.op<&PlayerMovement::CommandMoveRight>("CommandMoveRight");
    k.op<&PlayerMovement::ChangeRotation>("ChangeRotation");
}

void PlayerMovement::onCreate() {
    // Every chest on the chain ahead listens to the hops while it lives; the room for them is made
    // with the player (anew for every run), not when a chest comes into play.
    WalkHandler.reserve(WalkHandler.listenerCount() + kHopListeners);
}

void PlayerMovement::onFirstActive() {
    _transform = &transform();
    globalUpdateManager::registerUpdate<&PlayerMovement::ToUpdate>(this);
}

void PlayerMovement::onDestroy() {
    globalUpdateManager::unregisterUpdate<&PlayerMovement::ToUpdate>(this);
}

namespace {
int32_t limitBehind(const platform::Object& camera) {
    return platform::truncToInt(camera.transform().position().x + 3.0f);
}
}  // namespace

int32_t PlayerMovement::MoveXLimit() const {
    const platform::Object* camera = scene().mainCamera();
    return camera ? limitBehind(*camera) : std::numeric_limits<int32_t>::max();
}

void PlayerMovement::CommandMove(platform::Vec2i Dir) {
    if (MoveLerp->isLerping()) return;
    const platform::Vec3 p = own().position();
    const platform::Vec3 target{p.x + static_cast<float>(Dir.x), p.y, p.z + static_cast<float>(Dir.y)};
    const float band = static_cast<float>(MoveZLimit);
    if (target.z > band || target.z < -band) return;
    if (Dir.x < 0) {
        // A scene without a main camera cannot say where the limit is: the hop is refused.
        const platform::Object* camera = scene().mainCamera();
        if (!camera) {
            scene().log("PlayerMovement " + object().path() +
                        ": no main camera, so no backward limit; hop refused");
            return;
        }
        if (target.x < static_cast<float>(limitBehind(*camera))) return;
    }
    if (CheckPointRaycast(platform::Vec2(Dir))) return;

    *MoveLerp = vector3Lerp();  // every hop starts from a fresh run (in place: no allocation)
    // The end cell comes from the local position: x and y truncated, z truncated after the
    // step, so a fractional start is snapped onto the grid by the first hop.
    const platform::Vec3 from = own().localPosition();
    const platform::Vec3 end{std::trunc(from.x) + static_cast<float>(Dir.x), std::trunc(from.y),
                             std::trunc(from.z + static_cast<float>(Dir.y))};
    MoveLerp->startLerp(from, end, HOP_TIME);
    // Raised before the first step: listeners still see the player on the old cell.
    if (InToWater)
        WalkToWaterHandler.raise();
    else
        WalkHandler.raise();
}

bool PlayerMovement::CheckPointRaycast(platform::Vec2 Dir) {
    platform::RaycastHit hit;
    auto& physics = scene().service<platform::PhysicsWorld>();
    if (!physics.raycast(own().position(), {Dir.x, 0.f, Dir.y}, 1.0f, hit)) return false;
    if (hit.compareTag("Water")) {
        InToWater = true;
        return false;
    }
    return !hit.compareTag("Treasure");
}

void PlayerMovement::ChangeRotation(float Angles) {
    own().setEulerAngles({0.f, Angles, 0.f});
}

void PlayerMovement::ToUpdate() {
    if (MoveLerp->isLerping()) own().setLocalPosition(MoveLerp->update(scene()));
}

}  // namespace game
