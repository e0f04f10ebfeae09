#include "game/world/EnemyCollision.h"

#include "game/player/PlayerDead.h"
#include "game/world/CarSound.h"
#include "platform/physics/Collider.h"

namespace game {

void EnemyCollision::bind(platform::KindBuilder<EnemyCollision>& k) {
    k.name("EnemyCollision");
}

void EnemyCollision::OnChildTriggerEnter(platform::Collider& other) {
    platform::Object& entering = other.object();
    // A "Player"-tagged object always carries PlayerDead; a missing one is an absent object and
    // stops this contact with a logged failure, before the sound.
    if (entering.compareTag("Player"))
        platform::Ref<PlayerDead>(entering.getComponent<PlayerDead>())->SetDead();
    platform::Ref<CarSound>(getComponent<CarSound>())->HitByCar();
}

}  // namespace game
