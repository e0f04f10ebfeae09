/*
 * Exposes the host's flags to scene data by name and keeps one adopted Signals per game.
 */
#include "game/core/Signals.h"

#include "game/core/Parameters.h"
#include "game/core/Singletons.h"
#include "platform/core/Scene.h"

namespace game {

void Signals::bind(platform::KindBuilder<Signals>& k) {
    k.name("Signals");
    k.field<&Signals::pause>("pause");
    k.field<&Signals::rewardedVideo>("rewardedVideo");
    k.field<&Signals::doubleReward>("doubleReward");
    k.op<&Signals::setPause>("setPause");
    k.op<&Signals::setRewardedVideo>("setRewardedVideo");
    k.op<&Signals::setDoubleReward>("setDoubleReward");
}

bool Signals::isOrvoStandAlone() const {
    return !Parameters::embeddedInJava(scene());
}

void Signals::onCreate() {
    // The result can be ignored because nothing follows: a second copy has its scene object
    // destroyed and the first keeps the slot.
    adoptStaticInstance(instance, *this);
}

}  // namespace game
