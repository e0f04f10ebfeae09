#include "game/player/CameraMovement.h"

#include "game/core/SharedData.h"
#include "game/core/globalUpdateManager.h"
#include "platform/core/Scene.h"
#include "platform/math/Math.h"

namespace game {

void CameraMovement::bind(platform::KindBuilder<CameraMovement>& k) {
    k.name("CameraMovement");
    k.field<&CameraMovement::XOffSet>("XOffSet");
    k.field<&CameraMovement::StartY>("StartY");
    k.field<&CameraMovement::StartZ>("StartZ");
    k.op<&CameraMovement::OnStart>("OnStart");
    k.op<&CameraMovement::ResetCameraPos>("ResetCameraPos");
}

void CameraMovement::onFirstActive() {
    _transform = &transform();
}

void CameraMovement::onDestroy() {
    // Every registration goes: the dispatcher drops all bindings of a destroyed component.
    if (following_) globalUpdateManager::unregisterUpdate<&CameraMovement::ToUpdate>(this);
    following_ = false;
}

void CameraMovement::OnStart() {
    ResetCameraPos();
    // Each call adds one more registration, so the follow step runs once per call and frame;
    // the scene calls this once per load (through a once-only relay) and resets the camera with
    // ResetCameraPos on every later run.
    following_ = true;
    globalUpdateManager::registerUpdate<&CameraMovement::ToUpdate>(this);
}

void CameraMovement::ResetCameraPos() {
    platform::Ref<platform::Object> player = VarDataBase::instance(scene())->Player;
    own().setLocalPosition({XOffSet, StartY, player->transform().position().z + StartZ});
}

void CameraMovement::ToUpdate() {
    platform::Ref<VarDataBase> data = VarDataBase::instance(scene());
    if (!data) return;
    platform::Object* player = data->Player.get();
    if (!player) return;  // not spawned yet, or gone with the last run: wait
    const float far = XOffSet + static_cast<float>(data->HowFar);
    const platform::Vec3 p = player->transform().position();
    if (p.x <= far) return;
    const platform::Vec3 target{far, StartY, p.z + StartZ};
    own().setPosition(
        platform::lerp(own().position(), target, 2.f * globalUpdateManager::deltaTime.in(scene())));
}

}  // namespace game
