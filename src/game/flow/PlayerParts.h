// Reaching a component of the current player from the run-start steps. Absent when there is no
// player or it lacks the component, so using the result stops that one operation (logged by the
// engine) instead of touching nothing.
#pragma once

#include "game/core/SharedData.h"

namespace game {

template <class T>
platform::Ref<T> playerPart(const platform::Context& game) {
    platform::Ref<platform::Object> player = VarDataBase::instance(game)->Player;
    return platform::Ref<T>(player ? player->getComponent<T>() : nullptr);
}

}  // namespace game
