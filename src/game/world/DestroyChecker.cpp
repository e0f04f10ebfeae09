/*
 * Compares x positions in a repeating named call, so removal can lag the limit by about one
 * interval.
 */
#include "game/world/DestroyChecker.h"

#include "game/core/SharedData.h"
#include "platform/core/Scene.h"
#include "platform/math/Random.h"

namespace game {

void DestroyChecker::bind(platform::KindBuilder<DestroyChecker>& k) {
    k.name("DestroyChecker");
    k.op<&DestroyChecker::DestroyCheck>("DestroyCheck");
}

void DestroyChecker::onFirstActive() {
    invokeRepeating("DestroyCheck", 7.f, scene().random().range(1.1f, 2.555f));
}

void DestroyChecker::DestroyCheck() {
    auto data = VarDataBase::instance(scene());
    // Without a player there is nothing to compare with; the object stays and the next poll tries
    // again.
    if (!data || !data->Player) return;
    // With the player at x = 20, an object at 15 is removed and one at exactly 16 stays.
    if (transform().position().x < data->Player->transform().position().x - 4.f) scene().destroy(object());
}

}  // namespace game
