#include "game/economy/LifeManager.h"

#include "game/core/PlayerPrefKeys.h"
#include "game/core/Singletons.h"
#include "game/economy/JavaActivity.h"
#include "platform/core/Scene.h"
#include "platform/settings/SettingsStore.h"

#include <fmt/format.h>

#include <algorithm>

namespace game {

namespace {
const platform::Duration kOneSecond = platform::Duration::fromSeconds(1.0);

platform::Duration secondsDuration(int32_t n) {
    // n / 60 minutes plus n % 60 seconds: both truncate toward zero and share n's sign, so the sum
    // is exactly n seconds for every n.
    return platform::Duration::fromMinutes(n / 60) +
           platform::Duration::fromMilliseconds(int64_t{n % 60} * 1000);
}
}  // namespace

void LifeManager::bind(platform::KindBuilder<LifeManager>& k) {
    k.name("LifeManager");
    k.field<&LifeManager::countdownPanel>("countdownPanel");
    k.field<&LifeManager::txNumLife>("txNumLife");
    k.field<&LifeManager::txCountdown>("txCountdown");
    k.field<&LifeManager::maxHp>("maxHp");
    k.field<&LifeManager::numHp>("numHp");
    k.op<&LifeManager::useOneLife>("useOneLife");
    k.op<&LifeManager::hpNumSync>("hpNumSync");
    k.op<&LifeManager::hpTimeSync>("hpTimeSync");
    k.op<&LifeManager::setMaxHp>("setMaxHp");
    k.op<&LifeManager::setRefillPeriod>("setRefillPeriod");
    k.op<&LifeManager::refillOneHp>("refillOneHp");
    k.op<&LifeManager::updatePanel>("updatePanel");
    k.op<&LifeManager::updateCountdownPanel>("updateCountdownPanel");
    k.op<&LifeManager::saveRefillTime>("saveRefillTime");
}

void LifeManager::onCreate() {
    adoptStaticInstance(instance, *this);
    // The first refill countdown writes these during play, in a frame that may make nothing else.
    auto& store = platform::settings(scene());
    for (const char* key :
         {PlayerPrefKeys::INT_NUM_LIFE, PlayerPrefKeys::INT_RECOVER_YEAR, PlayerPrefKeys::INT_RECOVER_MONTH,
          PlayerPrefKeys::INT_RECOVER_DAY, PlayerPrefKeys::INT_RECOVER_HOUR,
          PlayerPrefKeys::INT_RECOVER_MINUTE, PlayerPrefKeys::INT_RECOVER_SECOND})
        store.reserveKey(key);
}

void LifeManager::onFrame() {
    if (numHp >= maxHp) return;
    refillCountdown = refillTime - platform::clock(scene()).now();
    if (refillCountdown < kOneSecond) refillOneHp();
    updatePanel();
}

void LifeManager::useOneLife() {
    // The count changes only when the host answers.
    if (numHp >= 1) JavaActivity::Instance(scene())->useOneHp();
}

void LifeManager::refillOneHp() {
    ++numHp;
    // Counted from the due time, not from now: a device that was away catches up one life per
    // frame until the next refill lies in the future or the lives are full.
    if (numHp != maxHp) refillTime += refillPeriod.in(scene());
    saveRefillTime();
    saveNumLife(numHp);
}

void LifeManager::updatePanel() {
    platform::Text& count = *txNumLife;
    if (count.text.empty() || numHp != shownNumHp_ || count.text != shownNumLifeText_) {
        count.text = std::to_string(numHp);
        shownNumHp_ = numHp;
        shownNumLifeText_ = count.text;
    }
    const bool missing = numHp < maxHp;
    if (missing) updateCountdownPanel();
    countdownPanel->setActive(missing);
}

std::string LifeManager::countdownText(platform::Duration left) {
    if (left < platform::Duration{}) left = platform::Duration{};
    return fmt::format("{:02}:{:02}", left.minutes(), left.seconds());
}

void LifeManager::updateCountdownPanel() {
    platform::Text& text = *txCountdown;
    const platform::Duration left = std::max(refillCountdown, platform::Duration{});
    // The text shows minutes and seconds only: one value per whole second of the hour.
    const int64_t second = left.minutes() * 60 + left.seconds();
    if (second == shownCountdownSecond_ && text.text == shownCountdownText_) return;
    text.text = countdownText(left);
    shownCountdownSecond_ = second;
    shownCountdownText_ = text.text;
}

void LifeManager::saveRefillTime() {
    const platform::LocalDateTime t = refillTime.toLocal();
    auto& store = platform::settings(scene());
    store.setInt(PlayerPrefKeys::INT_RECOVER_YEAR, t.year);
    store.setInt(PlayerPrefKeys::INT_RECOVER_MONTH, t.month);
    store.setInt(PlayerPrefKeys::INT_RECOVER_DAY, t.day);
    store.setInt(PlayerPrefKeys::INT_RECOVER_HOUR, t.hour);
    store.setInt(PlayerPrefKeys::INT_RECOVER_MINUTE, t.minute);
    store.setInt(PlayerPrefKeys::INT_RECOVER_SECOND, t.second);
}

void LifeManager::saveNumLife(int32_t n) {
    platform::settings(scene()).setInt(PlayerPrefKeys::INT_NUM_LIFE, n);
    platform::settings(scene()).flush();
}

void LifeManager::hpNumSync(int32_t n) {
    numHp = n;
    txNumLife->text = std::to_string(n);
    saveNumLife(n);
}

void LifeManager::hpTimeSync(int32_t n) {
    if (n < 0) {
        countdownPanel->setActive(false);
        return;
    }
    const platform::Duration left = secondsDuration(n);
    refillCountdown = left;
    refillTime = platform::clock(scene()).now() + left;
    updateCountdownPanel();
    countdownPanel->setActive(true);
    saveRefillTime();
    platform::settings(scene()).flush();
}

void LifeManager::setRefillPeriod(int32_t n) {
    refillPeriod.in(scene()) = secondsDuration(n);
}

}  // namespace game
