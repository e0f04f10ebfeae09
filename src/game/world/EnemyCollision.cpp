#include "game/world/EnemyCollision.h"

#include "game/player/PlayerDead.h"
#include "game/world/CarSound.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"

namespace game {

void EnemyCollision::bind(platform::KindBuilder<EnemyCollision>& k) {
    k.name("EnemyCollision");
}

void EnemyCollision::OnChildTriggerEnter(platform::Collider& other) {
    platform::Object& entering = other.object();
    // The templates give every "Player"-tagged object a PlayerDead and every runner a CarSound.
    // Data that breaks that loses the contact, before the sound, and says so. A component already
    // destroyed in this frame counts as missing.
    if (entering.compareTag("Player")) {
        PlayerDead* dead = platform::Ref<PlayerDead>(entering.getComponent<PlayerDead>()).get();
        if (!dead) {
            scene().log("EnemyCollision " + object().path() + ": " + entering.path() +
                        " is tagged Player but has no PlayerDead; contact dropped");
            return;
        }
        dead->SetDead();
    }
    CarSound* sound = platform::Ref<CarSound>(getComponent<CarSound>()).get();
    if (!sound) {
        scene().log("EnemyCollision " + object().path() + ": no CarSound beside it; no hit sound");
        return;
    }
    sound->HitByCar();
}

}  // namespace game
