#include "game/player/PlayerDead.h"

#include "game/core/GameSystem.h"
#include "game/player/MiniGestureRecognizer.h"
#include "game/player/PlayerAni.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace game {

void PlayerDead::bind(platform::KindBuilder<PlayerDead>& k) {
    k.name("PlayerDead");
    k.field<&PlayerDead::DeadHandler>("DeadHandler");
    k.op<&PlayerDead::SetDead>("SetDead");
    k.op<&PlayerDead::GetLifeInsurance>("GetLifeInsurance");
    k.op<&PlayerDead::RemovePlayerScript>("RemovePlayerScript");
}

void PlayerDead::SetDead() {
    DeadHandler.raise();
}

void PlayerDead::GetLifeInsurance() {
    GameSystem::Instance(scene())->LoadTheGame();
}

void PlayerDead::RemovePlayerScript() {
    // Gather first: destroying this component midway must not change what is removed. Memory
    // stays valid until the end of the frame, so the rest of this call is safe.
    platform::Object& self = object();
    platform::Component* doomed[] = {
        self.getComponent<MiniGestureRecognizer>(),
        this,
        self.getComponent<PlayerAni>(),
        self.getComponent<platform::Rigidbody>(),
        self.getComponent<platform::BoxCollider>(),
    };
    for (platform::Component* c : doomed)
        if (c && !c->destroyed()) self.scene().destroy(*c);
}

}  // namespace game
