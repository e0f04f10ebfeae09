#include "game/economy/JavaActivityEmulator.h"

#include "game/core/Parameters.h"
#include "game/core/Singletons.h"
#include "game/economy/OrvoFunctionCaller.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/host/HostBridge.h"
#include "platform/log/Log.h"

#include <cmath>

namespace game {

void JavaActivityEmulator::bind(platform::KindBuilder<JavaActivityEmulator>& k) {
    k.name("JavaActivityEmulator");
    k.field<&JavaActivityEmulator::numCoin>("numCoin");
    k.field<&JavaActivityEmulator::numHp>("numHp");
    k.field<&JavaActivityEmulator::recoverTime>("recoverTime");
    k.field<&JavaActivityEmulator::serverDelay>("serverDelay");
    k.op<&JavaActivityEmulator::askForCoins>("askForCoins");
    k.op<&JavaActivityEmulator::showAdIfNecessary>("showAdIfNecessary");
    k.op<&JavaActivityEmulator::useOneHp>("useOneHp");
    k.op<&JavaActivityEmulator::showRewardedVideo>("showRewardedVideo");
    k.op<&JavaActivityEmulator::showRewardedVideoWithType>("showRewardedVideoWithType");
    k.op<&JavaActivityEmulator::rewardedVideoCallback>("rewardedVideoCallback");
}

void JavaActivityEmulator::onCreate() {
    adoptStaticInstance(instance, *this);
}

void JavaActivityEmulator::onFirstActive() {
    numCoin = 0;
    numHp = Parameters::MAX_LIFE;
    // A host tells the game its life count at start; so does its stand-in, or the game's mirror
    // would read 0 lives and no run could start until the first spend, which needs a life. With
    // the host present the emulator stays silent: the host's count is the one that holds.
    if (!Parameters::embeddedInJava(scene()))
        answer("hpNumSync", &OrvoFunctionCaller::hpNumSync, std::to_string(numHp));
}

void JavaActivityEmulator::onFrame() {
    if (numHp >= Parameters::MAX_LIFE) return;
    recoverTime -= scene().deltaTime();
    if (recoverTime <= 0.f) {
        ++numHp;
        recoverTime = static_cast<float>(Parameters::RECOVER_TIME);
    }
}

OrvoFunctionCaller& JavaActivityEmulator::announce(const char* name, std::string_view arg) {
    OrvoFunctionCaller& r = OrvoFunctionCaller::Instance(scene()).require();
    scene().service<platform::HostBridge>().reportDirectMessage(r.object().name(), name, arg);
    return r;
}

void JavaActivityEmulator::answer(const char* name, void (OrvoFunctionCaller::*op)(std::string),
                                  std::string arg) {
    OrvoFunctionCaller& r = announce(name, arg);
    (r.*op)(std::move(arg));
}

void JavaActivityEmulator::answer(const char* name, void (OrvoFunctionCaller::*op)()) {
    OrvoFunctionCaller& r = announce(name, "");
    (r.*op)();
}

void JavaActivityEmulator::askForCoins(int32_t i) {
    queryCoinWithDelay(i, serverDelay);
}

void JavaActivityEmulator::queryCoinWithDelay(int32_t i, float time) {
    // Each request waits on its own; requests started together finish in the order started.
    platform::startRoutine(*this, time, [this, i] {
        numCoin += i;
        answer("setEntries", &OrvoFunctionCaller::setEntries, std::to_string(numCoin));
    });
}

void JavaActivityEmulator::showAdIfNecessary() {
    scene().log("showAdIfNecessary");
    answer("gameResume", &OrvoFunctionCaller::gameResume);
}

void JavaActivityEmulator::useOneHp() {
    const int32_t before = numHp;
    --numHp;
    // The clock starts with the first missing life; later spends do not restart it.
    if (before == Parameters::MAX_LIFE) recoverTime = static_cast<float>(Parameters::RECOVER_TIME);
    answer("hpNumSync", &OrvoFunctionCaller::hpNumSync, std::to_string(numHp));
    answer("hpTimeSync", &OrvoFunctionCaller::hpTimeSync,
           std::to_string(static_cast<int64_t>(std::floor(recoverTime))));
}

void JavaActivityEmulator::refillAll() {
    numHp = Parameters::MAX_LIFE;
    answer("hpNumSync", &OrvoFunctionCaller::hpNumSync, std::to_string(numHp));
    answer("hpTimeSync", &OrvoFunctionCaller::hpTimeSync, "-1");
}

void JavaActivityEmulator::showRewardedVideo() {
    scene().log("showRewardedVideo");
    refillAll();
}

void JavaActivityEmulator::showRewardedVideoWithType(int32_t type) {
    scene().log("ShowRewardedVideo: " + std::to_string(type));
    if (type % 10 == 0) refillAll();
    rewardedVideoCallback(type);
}

void JavaActivityEmulator::rewardedVideoCallback(int32_t type) {
    platform::startRoutine(*this, 0.5f, [this, type] {
        answer("onRewardedVideoCompleted", &OrvoFunctionCaller::onRewardedVideoCompleted,
               std::to_string(type));
    });
}

}  // namespace game
