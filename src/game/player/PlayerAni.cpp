/*
 * Turns hops and death into calls on the animator. A hop sets a trigger and leaves the transition
 * to the animator, while death jumps straight to a state. PlayerDead::RemovePlayerScript destroys
 * this component, so Die has to come before it.
 */
#include "game/player/PlayerAni.h"

#include "game/player/PlayerMovement.h"
#include "platform/core/Scene.h"
#include "platform/math/Math.h"

namespace game {

void PlayerAni::bind(platform::KindBuilder<PlayerAni>& k) {
    k.name("PlayerAni");
    k.field<&PlayerAni::PlayerAnimator>("PlayerAnimator");
    k.field<&PlayerAni::PlayerCross>("PlayerCross");
    k.op<&PlayerAni::Move>("Move");
    k.op<&PlayerAni::Die>("Die");
    k.op<&PlayerAni::CloseCross>("CloseCross");
}

void PlayerAni::Move() {
    PlayerAnimator->SetTrigger("Run");
}

void PlayerAni::Die() {
    platform::Ref<PlayerMovement> movement(getComponent<PlayerMovement>());
    // The water flag is read at this moment, so it must be set before Die is called.
    PlayerAnimator->Play(movement->InToWater ? "PlayerWater" : "PlayerDie", 0, 0.f);
}

// A second call, once the marker is gone, finds nothing to destroy.
void PlayerAni::CloseCross() {
    if (platform::Object* cross = PlayerCross.get()) scene().destroy(*cross);
}

}  // namespace game
