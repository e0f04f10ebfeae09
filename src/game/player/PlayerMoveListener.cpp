/*
 * Turns the player's world x into the run's far record in the shared data and raises an event with
 * the result.
 */
#include "game/player/PlayerMoveListener.h"

#include "game/core/SharedData.h"
#include "platform/core/Scene.h"
#include "platform/math/Math.h"

namespace game {

void PlayerMoveListener::bind(platform::KindBuilder<PlayerMoveListener>& k) {
    k.name("PlayerMoveListener");
    k.field<&PlayerMoveListener::OnFarValueChangedHandler>("OnFarValueChangedHandler");
    k.op<&PlayerMoveListener::RefreshFarRecord>("RefreshFarRecord");
}

// At x 7.9 with a record of 7 the test passes, but truncation stores 7 again and 7.0 is raised.
void PlayerMoveListener::RefreshFarRecord() {
    platform::Ref<VarDataBase> data = VarDataBase::instance(scene());
    const float x = transform().position().x;
    // The record only grows here; ResetVal lowers it for a new run.
    if (x > static_cast<float>(data->HowFar)) data->HowFar = platform::truncToInt(x);
    OnFarValueChangedHandler.raise(static_cast<float>(data->HowFar));
}

}  // namespace game
