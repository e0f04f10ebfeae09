/*
 * Relays each trigger entry on this object to the EnemyCollision of the parent object, and logs
 * and drops the contact when there is no parent or the parent lacks that component.
 */
#include "game/world/EnemyViewCollision.h"

#include "game/world/EnemyCollision.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"

namespace game {

void EnemyViewCollision::bind(platform::KindBuilder<EnemyViewCollision>& k) {
    k.name("EnemyViewCollision");
}

void EnemyViewCollision::onTriggerEnter(platform::Collider& other) {
    platform::Object* runner = object().parent();
    // Looked up again at each contact, so a change of parent needs no extra handling.
    EnemyCollision* hit = runner ? runner->getComponent<EnemyCollision>() : nullptr;
    if (!hit) {
        scene().log("EnemyViewCollision " + object().path() +
                    ": no EnemyCollision on the parent; contact dropped");
        return;
    }
    hit->OnChildTriggerEnter(other);
}

}  // namespace game
