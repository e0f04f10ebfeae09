/*
 * Gates the start on the shared touch flag and turns the forced moves into grid steps for the
 * current player. The player is looked up at each call, so no reference to an earlier run's player
 * is kept. TryStartGame moves nothing itself; it only raises the event.
 */
#include "game/flow/StartEventListener.h"

#include "game/core/SharedData.h"
#include "game/economy/GameSystemExample.h"
#include "game/flow/PlayerParts.h"
#include "game/player/PlayerAni.h"
#include "game/player/PlayerMovement.h"
#include "platform/core/Scene.h"

namespace game {

void StartEventListener::bind(platform::KindBuilder<StartEventListener>& k) {
    k.name("StartEventListener");
    k.field<&StartEventListener::OnStartGame>("OnStartGame");
    k.op<&StartEventListener::TryStartGame>("TryStartGame");
    k.op<&StartEventListener::ForceCommandMoveUP>("ForceCommandMoveUP");
    k.op<&StartEventListener::ForceCommandMoveLeft>("ForceCommandMoveLeft");
    k.op<&StartEventListener::ForceCommandMoveRight>("ForceCommandMoveRight");
    k.op<&StartEventListener::ForceCommandCloseCross>("ForceCommandCloseCross");
}

void StartEventListener::TryStartGame() {
    if (GameSystemExample::Instance(scene())->AllowTouch) OnStartGame.raise();
}

void StartEventListener::ForceCommandMoveUP() {
    forceMove({1, 0});
}
// Steps are {forward, sideways} with left positive, so left is {0, 1} and right {0, -1}.
void StartEventListener::ForceCommandMoveLeft() {
    forceMove({0, 1});
}
void StartEventListener::ForceCommandMoveRight() {
    forceMove({0, -1});
}

// Without a player or its movement component, the absent reference stops the call here.
void StartEventListener::forceMove(platform::Vec2i dir) {
    playerPart<PlayerMovement>(scene())->CommandMove(dir);
}

void StartEventListener::ForceCommandCloseCross() {
    playerPart<PlayerAni>(scene())->CloseCross();
}

}  // namespace game
