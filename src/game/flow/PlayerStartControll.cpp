/*
 * Looks up the current player afresh on each call and starts its recognizer, so a player made anew
 * for a later run is reached too.
 */
#include "game/flow/PlayerStartControll.h"

#include "game/flow/PlayerParts.h"
#include "game/player/MiniGestureRecognizer.h"
#include "platform/core/Scene.h"

namespace game {

void PlayerStartControll::bind(platform::KindBuilder<PlayerStartControll>& k) {
    k.name("PlayerStartControll");
    k.op<&PlayerStartControll::SetPlayerControllAble>("SetPlayerControllAble");
}

void PlayerStartControll::SetPlayerControllAble() {
    playerPart<MiniGestureRecognizer>(scene())->ToStart();
}

}  // namespace game
