/*
 * Passes the host's messages on to the game's singletons and keeps no game values here. Number
 * arguments all go through parseHostInt, so malformed text arrives at the owner as 0 and is not
 * rejected. The owner is looked up afresh in each call and used at once, so it must exist before a
 * message for it arrives. Some operations only store a value, which takes effect when its owner
 * next reads it.
 */
#include "game/economy/OrvoFunctionCaller.h"

#include "game/core/Signals.h"
#include "game/core/Singletons.h"
#include "game/core/Values.h"
#include "game/economy/GameSystemExample.h"
#include "game/economy/LifeManager.h"
#include "game/presentation/Localization.h"
#include "game/rewards/CoinManager.h"
#include "platform/core/Scene.h"
#include "platform/host/HostBridge.h"

#include <limits>

namespace game {

namespace {
// The range from tab to carriage return also takes in newline, vertical tab and form feed. Spelled
// out this way, the test does not depend on the locale.
bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
}  // namespace

int32_t parseHostInt(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Reached by blank text and by a lone sign.
    if (text.empty()) return 0;
    // Accumulated as a magnitude in 64 bits; stops as soon as it leaves the 32-bit range.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (const char c : text) {
        // A blank or second sign after the first sign ends here too, so "- 5" gives 0.
        if (c < '0' || c > '9') return 0;
        magnitude = magnitude * 10 + (c - '0');
        // Testing after each digit keeps the product small: at most 2147483648 * 10 + 9, far
        // inside 64 bits, however long the text is.
        if (magnitude > kLimit) return 0;
    }
    // The limit is one above the largest int32_t because "-2147483648" is valid. The same digits
    // without a minus pass the loop and are turned away here.
    if (!negative && magnitude == kLimit) return 0;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// The quoted names are what the host sends. A method can be renamed freely, but a changed string
// no longer matches the host's message.
void OrvoFunctionCaller::bind(platform::KindBuilder<OrvoFunctionCaller>& k) {
    k.name("OrvoFunctionCaller");
    k.message<&OrvoFunctionCaller::setEntries>("setEntries");
    k.message<&OrvoFunctionCaller::updateEntryUI>("updateEntryUI");
    k.message<&OrvoFunctionCaller::setCountry>("setCountry");
    k.message<&OrvoFunctionCaller::setDoubleReward>("setDoubleReward");
    k.message<&OrvoFunctionCaller::clearDoubleReward>("clearDoubleReward");
    k.message<&OrvoFunctionCaller::setRewardedVideo>("setRewardedVideo");
    k.message<&OrvoFunctionCaller::clearRewardedVideo>("clearRewardedVideo");
    k.message<&OrvoFunctionCaller::setMaxHp>("setMaxHp");
    k.message<&OrvoFunctionCaller::setRefillPeriod>("setRefillPeriod");
    k.message<&OrvoFunctionCaller::hpNumSync>("hpNumSync");
    k.message<&OrvoFunctionCaller::hpTimeSync>("hpTimeSync");
    k.message<&OrvoFunctionCaller::gamePause>("gamePause");
    k.message<&OrvoFunctionCaller::gameResume>("gameResume");
    k.message<&OrvoFunctionCaller::lifeRecover>("lifeRecover");
    k.message<&OrvoFunctionCaller::onRewardedVideoCompleted>("onRewardedVideoCompleted");
}

void OrvoFunctionCaller::onCreate() {
    // An instance that is not adopted must leave before the next line, or it would take over the
    // host's messages.
    if (!adoptStaticInstance(instance, *this)) return;
    scene().service<platform::HostBridge>().setMessageTarget(object().name());
}

void OrvoFunctionCaller::setEntries(std::string s) {
    CoinManager::Instance(scene())->numCoin = parseHostInt(s);
}

void OrvoFunctionCaller::updateEntryUI() {
    CoinManager::Instance(scene())->updateCoinPanel();
}

void OrvoFunctionCaller::setCountry(std::string s) {
    auto localization = Localization::Instance(scene());
    localization->language = s == "JP" ? Values::LANGUAGE_JP : Values::LANGUAGE_EN;
    localization->localizationSetup();
}

void OrvoFunctionCaller::setDoubleReward() {
    Signals::Instance(scene())->setDoubleReward(true);
}

void OrvoFunctionCaller::clearDoubleReward() {
    Signals::Instance(scene())->setDoubleReward(false);
}

void OrvoFunctionCaller::setRewardedVideo() {
    Signals::Instance(scene())->setRewardedVideo(true);
}

void OrvoFunctionCaller::clearRewardedVideo() {
    Signals::Instance(scene())->setRewardedVideo(false);
}

// With a maximum of 0 and no negative count, LifeManager::onFrame returns at once, so local
// refills stop until a larger maximum arrives.
void OrvoFunctionCaller::setMaxHp(std::string s) {
    LifeManager::Instance(scene())->maxHp = parseHostInt(s);
}

// A countdown already running keeps its due time; the new period is first added at the next
// refill.
void OrvoFunctionCaller::setRefillPeriod(std::string s) {
    LifeManager::Instance(scene())->setRefillPeriod(parseHostInt(s));
}

void OrvoFunctionCaller::hpNumSync(std::string s) {
    LifeManager::Instance(scene())->hpNumSync(parseHostInt(s));
}

void OrvoFunctionCaller::hpTimeSync(std::string s) {
    LifeManager::Instance(scene())->hpTimeSync(parseHostInt(s));
}

void OrvoFunctionCaller::gamePause() {
    Signals::Instance(scene())->setPause(true);
}

void OrvoFunctionCaller::gameResume() {
    Signals::Instance(scene())->setPause(false);
    // Pays only a reward that a reward cover made pending (the controller checks).
    GameSystemExample::Instance(scene())->ClaimReward();
}

void OrvoFunctionCaller::lifeRecover() {}

void OrvoFunctionCaller::onRewardedVideoCompleted(std::string /*type*/) {}

}  // namespace game
