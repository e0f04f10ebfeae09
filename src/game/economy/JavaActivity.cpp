/*
 * Routes each game request either to the host activity, as a named method with text arguments, or
 * to the emulator when the game runs stand-alone. Required requests go through callHost(), which
 * needs the handle that setup() stores. Optional ones go through callOptional(), which stops
 * asking after a failed call. The component also adds up the coins requested during a run, and
 * ReportRunEnd() sends and clears that total.
 */
#include "game/economy/JavaActivity.h"

#include "game/core/Parameters.h"
#include "game/core/SharedData.h"
#include "game/core/Signals.h"
#include "game/core/Singletons.h"
#include "game/economy/JavaActivityEmulator.h"
#include "game/economy/PlayerSettings.h"
#include "platform/core/Scene.h"
#include "platform/host/HostBridge.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace game {

void JavaActivity::bind(platform::KindBuilder<JavaActivity>& k) {
    k.name("JavaActivity");
    k.op<&JavaActivity::setup>("setup");
    k.op<&JavaActivity::showAdIfNecessary>("showAdIfNecessary");
    k.op<&JavaActivity::askForCoin>("askForCoin");
    k.op<&JavaActivity::useOneHp>("useOneHp");
    k.op<&JavaActivity::showRewardedVideo>("showRewardedVideo");
    k.op<&JavaActivity::showRewardedVideoWithType>("showRewardedVideoWithType");
    k.op<&JavaActivity::ReportRunEnd>("ReportRunEnd");
    k.op<&JavaActivity::BeginRun>("BeginRun");
    k.op<&JavaActivity::Vibrate>("Vibrate");
}

// The single argument slot gets room for 32 characters up front. The longest text built here is
// the run report, at most 22 characters: 11 for the rows, a comma and 10 for the coins.
void JavaActivity::onCreate() {
    optionalArgs_.resize(1);
    optionalArgs_.front().reserve(32);
    if (adoptStaticInstance(instance, *this)) bridge_.in(scene()) = platform::Ref<HostRequests>(this);
}

void JavaActivity::onFirstActive() {
    setup();
}

void JavaActivity::setup() {
    auto& bridge = scene().service<platform::HostBridge>();
    // The constructed object itself is not used: on the phone it only makes sure the class is
    // loaded; the static getter hands out the activity that is running.
    bridge.construct(Parameters::ACTIVITY_PATH);
    mActivityInstance = bridge.callStatic(Parameters::ACTIVITY_PATH, Parameters::FUNC_GET_ACTIVITY);
}

// The result of the call is ignored, so a required method is asked again on every request, unlike
// in callOptional().
void JavaActivity::callHost(const char* method, std::vector<std::string> args) {
    scene().service<platform::HostBridge>().call(mActivityInstance, method, args);
}

// The emulator answers "gameResume" before its call returns, so a pause set after the routing
// would stay on in the stand-alone configuration.
void JavaActivity::showAdIfNecessary() {
    // Set in both configurations, before routing: "gameResume" clears it.
    Signals::Instance(scene())->setPause(true);
    if (Signals::Instance(scene())->isOrvoStandAlone()) {
        JavaActivityEmulator::Instance(scene())->showAdIfNecessary();
        return;
    }
    callHost(Parameters::FUNC_SHOW_INTERSTITIAL, {});
}

void JavaActivity::askForCoin(int32_t num) {
    // The total stops at INT32_MAX instead of overflowing. The test subtracts, so it cannot
    // overflow itself: with the total at INT32_MAX - 5 and 10 more coins, it is above INT32_MAX -
    // 10 and is capped. Zero or negative amounts leave the total alone but are still passed on.
    if (num > 0) runCoins_ = runCoins_ > INT32_MAX - num ? INT32_MAX : runCoins_ + num;
    if (Signals::Instance(scene())->isOrvoStandAlone()) {
        JavaActivityEmulator::Instance(scene())->askForCoins(num);
        return;
    }
    callHost(Parameters::FUNC_ASK_FOR_COIN, {std::to_string(num)});
}

void JavaActivity::useOneHp() {
    if (Signals::Instance(scene())->isOrvoStandAlone()) {
        JavaActivityEmulator::Instance(scene())->useOneHp();
        return;
    }
    callHost(Parameters::FUNC_SPEND_HP, {"1"});
}

void JavaActivity::showRewardedVideo() {
    if (Signals::Instance(scene())->isOrvoStandAlone()) {
        JavaActivityEmulator::Instance(scene())->showRewardedVideo();
        return;
    }
    callHost(Parameters::FUNC_SHOW_REWARDED_VIDEO, {});
}

// The type is passed on as given. In the emulator only multiples of 10 refill the lives (20 does,
// 21 does not), but each type gets a completion answer after 0.5 s.
void JavaActivity::showRewardedVideoWithType(int32_t type) {
    if (Signals::Instance(scene())->isOrvoStandAlone()) {
        JavaActivityEmulator::Instance(scene())->showRewardedVideoWithType(type);
        return;
    }
    callHost(Parameters::FUNC_SHOW_REWARDED_VIDEO_WITH_TYPE, {std::to_string(type)});
}

// `absent` is the caller's own flag, one per host method, so losing one method does not silence
// the other. The stand-alone exit comes before the call and leaves the flag unset.
void JavaActivity::callOptional(const char* method, std::string_view arg, bool& absent) {
    if (absent || Signals::Instance(scene())->isOrvoStandAlone()) return;
    optionalArgs_.resize(1);
    optionalArgs_.front().assign(arg);
    if (!scene().service<platform::HostBridge>().call(mActivityInstance, method, optionalArgs_))
        absent = true;
}

void JavaActivity::vibrate(int32_t milliseconds) {
    if (!PlayerSettings::hapticsOn(scene()) || milliseconds <= 0) return;
    char text[16];
    // `made.size` is the full length of the text even if it were cut, so the buffer must hold the
    // longest value; a positive int32_t has at most 10 digits.
    const auto made = fmt::format_to_n(text, sizeof text, "{}", milliseconds);
    callOptional(Parameters::FUNC_VIBRATE, std::string_view(text, made.size), noVibrate_);
}

// Sends "rows,coins", for example "42,17", with 0 rows when there is no shared data. The total is
// cleared before the call and whatever its outcome, so a second report without new coins says 0.
void JavaActivity::ReportRunEnd() {
    const auto data = VarDataBase::instance(scene());
    const int32_t rows = data ? data->HowFar : 0;
    const int32_t coins = runCoins_;
    runCoins_ = 0;
    char text[32];
    const auto made = fmt::format_to_n(text, sizeof text, "{},{}", rows, coins);
    callOptional(Parameters::FUNC_RUN_ENDED, std::string_view(text, made.size), noRunEnded_);
}

}  // namespace game
