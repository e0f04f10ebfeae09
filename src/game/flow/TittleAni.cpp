/*
 * Plays the title's two clips on an animator cached when the component first becomes active; both
 * play operations rely on that reference.
 */
#include "game/flow/TittleAni.h"

#include "game/core/SharedData.h"
#include "platform/core/Scene.h"
#include "platform/math/Math.h"

namespace game {

void TittleAni::bind(platform::KindBuilder<TittleAni>& k) {
    k.name("TittleAni");
    k.op<&TittleAni::DelayInitAni>("DelayInitAni");
    k.op<&TittleAni::InitAni>("InitAni");
    k.op<&TittleAni::TittleOut>("TittleOut");
}

void TittleAni::onFirstActive() {
    animator = getComponent<platform::Animator>();
}

void TittleAni::DelayInitAni() {
    invoke("InitAni", kInitDelay);
}

void TittleAni::InitAni() {
    const bool restarted = GlobalVar::instance(scene())->IsRestart;
    // The last argument is normalized time: 0 is the clip's first frame, 1 its end.
    animator->Play("TittleIn", 0, restarted ? 1.f : 0.f);
}

void TittleAni::TittleOut() {
    animator->speed = 1.f;
    animator->Play("TittleOut", 0, 0.f);
}

}  // namespace game
