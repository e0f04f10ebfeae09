// PlayerAni: the player's animation feedback: the hop trigger, the death animation (in water or
// on dry ground, from the movement's water flag) and the removal of the start marker.
#pragma once

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"

namespace game {

class PlayerAni : public platform::Component {
  public:
    static void bind(platform::KindBuilder<PlayerAni>& k);

    void Move();
    void Die();
    void CloseCross();

  private:
    platform::Ref<platform::Animator> PlayerAnimator;  // the animal's animator (scene data)
    platform::Ref<platform::Object> PlayerCross;       // the start marker (scene data)
};

}  // namespace game
