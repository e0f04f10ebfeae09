#include "game/world/EnemyCollision.h"

#include "game/world/CarSound.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"

namespace game {

void EnemyCollision::bind(platform::KindBuilder<EnemyCollision>& k) { k.name("EnemyCollision"); }

void EnemyCollision::OnChildTriggerEnter(platform::Collider& other) {
    platform::Object& entering = other.object();
    if (entering.compareTag("Player")) {
        // The player's death event is raised through its SetDead, reached by name so that the
        // runner needs nothing of the player's code but its kind name.
        const platform::KindInfo* deadKind = platform::Registry::global().find("PlayerDead");
        platform::Component* dead = deadKind ? entering.getComponent(*deadKind) : nullptr;
        const platform::OperationInfo* setDead = deadKind ? deadKind->findOperation("SetDead", platform::ValueKind::None) : nullptr;
        if (dead && setDead) {
            setDead->invoke(*dead, platform::Value());
        } else {
            platform::log("EnemyCollision " + object().path() + ": the player " + entering.path() +
                          " has no PlayerDead with SetDead; no death raised");
        }
    }
    platform::Ref<CarSound>(getComponent<CarSound>())->HitByCar();
}

}  // namespace game
