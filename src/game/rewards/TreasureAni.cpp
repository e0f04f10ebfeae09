/*
 * Uses one animation state for both looks of a chest, held at its start or playing.
 */
#include "game/rewards/TreasureAni.h"

#include "platform/animation/Animator.h"
#include "platform/core/Scene.h"
#include "platform/math/Math.h"

namespace game {

void TreasureAni::bind(platform::KindBuilder<TreasureAni>& k) {
    k.name("TreasureAni");
    k.field<&TreasureAni::animator>("animator");
    k.op<&TreasureAni::Open>("Open");
}

void TreasureAni::onFirstActive() {
    if (transform().position().x <= 5.f) {
        scene().destroy(object());
        return;
    }
    // Speed 0 keeps the state at time 0, so the chest looks closed until Open() restarts it at
    // speed 1.
    animator->Play("Open", 0, 0.f);
    animator->speed = 0.f;
}

void TreasureAni::Open() {
    animator->speed = 1.f;
    animator->Play("Open", 0, 0.f);
}

}  // namespace game
