/*
 * Creates the player at the spawner's position during chunk set-up and stores it in VarDataBase,
 * where the rest of the game can reach it.
 */
#include "game/world/PlayerFactory.h"

#include "game/core/SharedData.h"
#include "game/world/ObjectPoolManager.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"

namespace game {

void PlayerFactory::bind(platform::KindBuilder<PlayerFactory>& k) {
    k.name("PlayerFactory");
    k.op<&PlayerFactory::Init>("Init");
    k.op<&PlayerFactory::Spawn>("Spawn");
    k.op<&PlayerFactory::disspawn>("disspawn");
}

void PlayerFactory::Init() {
    // Tests the spawner's own world x, so the chunk must already be in place. With LevelLength 15
    // the first two chunk roots lie at -7 and 8.
    if (transform().position().x <= 5.f) Spawn();
}

void PlayerFactory::Spawn() {
    auto pool = ObjectPoolManager::instance(scene());
    if (!pool || !pool->OrlPlayer) {
        scene().log("PlayerFactory " + object().path() +
                    ": no player template (OrlPlayer of ObjectPoolManager); no player created");
        return;
    }
    platform::Object& player =
        scene().instantiate(*pool->OrlPlayer, transform().position(), platform::Quat{1.f, 0.f, 0.f, 0.f});
    player.setActive(true);
    VarDataBase::instance(scene())->Player = platform::Ref<platform::Object>(&player);
}

// Removes the spawner's own object; the player it created is not touched.
void PlayerFactory::disspawn() {
    scene().destroy(object());
}

}  // namespace game
