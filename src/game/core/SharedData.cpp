/*
 * Clears the shared run data on request, and lets one GlobalVar object outlive scene loads while
 * later copies destroy theirs.
 */
#include "game/core/SharedData.h"

#include "platform/core/Scene.h"

namespace game {

void VarDataBase::bind(platform::KindBuilder<VarDataBase>& k) {
    k.name("VarDataBase");
    k.field<&VarDataBase::Player>("Player");
    k.field<&VarDataBase::HowFar>("HowFar");
    k.op<&VarDataBase::ResetVal>("ResetVal");
}

void VarDataBase::ResetVal() {
    Player = nullptr;
    HowFar = 0;
}

void GlobalVar::bind(platform::KindBuilder<GlobalVar>& k) {
    k.name("GlobalVar");
    k.field<&GlobalVar::IsRestart>("IsRestart");
}

void GlobalVar::onFirstActive() {
    // onCreate has already adopted the first copy, so a second one fails this test and is never
    // kept.
    if (instance(scene()).get() != this) {
        scene().destroy(object());
        return;
    }
    scene().keepAcrossLoads(object());
}

}  // namespace game
