/*
 * Creates and removes the banner by polling a flag. onFrame calls either the play or the cancel
 * method every frame, and isMarqueePlayed makes the repeated calls return at once. Localization
 * triggers setup after loading its tables; the text is handed over when a banner is made, so one
 * already showing keeps its old text.
 */
#include "game/presentation/MarqueeManager.h"

#include "game/core/Signals.h"
#include "game/core/Singletons.h"
#include "game/presentation/Localization.h"
#include "game/presentation/Marquee.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace game {

void MarqueeManager::bind(platform::KindBuilder<MarqueeManager>& k) {
    k.name("MarqueeManager");
    k.field<&MarqueeManager::marqueeTemplate>("marqueeTemplate");
    k.field<&MarqueeManager::marquee>("marquee");
    k.field<&MarqueeManager::isMarqueePlayed>("isMarqueePlayed");
    k.field<&MarqueeManager::strBonusNotification>("strBonusNotification");
    k.op<&MarqueeManager::setup>("setup");
    k.op<&MarqueeManager::playDoubleMarquee>("playDoubleMarquee");
    k.op<&MarqueeManager::cancelMarquee>("cancelMarquee");
}

void MarqueeManager::onCreate() {
    adoptStaticInstance(instance, *this);
}

void MarqueeManager::setup() {
    const auto& strings = Localization::Instance(scene())->localizedString();
    if (strings.size() < 2) {
        scene().log(
            fmt::format("MarqueeManager on {}: the language setup gives no string 1 (the table has {}); "
                        "the bonus text stays \"{}\"",
                        object().path(), strings.size(), strBonusNotification));
        return;
    }
    strBonusNotification = strings[1];
}

void MarqueeManager::onFrame() {
    if (Signals::Instance(scene())->doubleReward)
        playDoubleMarquee();
    else
        cancelMarquee();
}

void MarqueeManager::playDoubleMarquee() {
    if (isMarqueePlayed) return;
    // Set before the banner is made, so a failed attempt is not repeated every frame;
    // cancelMarquee must reset it first.
    isMarqueePlayed = true;
    platform::Object& banner = scene().instantiate(marqueeTemplate.require(), &object());
    marquee = platform::Ref<platform::Object>(banner);
    platform::Ref<Marquee>(banner.getComponent<Marquee>())->setText(strBonusNotification);
}

void MarqueeManager::cancelMarquee() {
    if (!isMarqueePlayed) return;
    // A banner that failed to appear (no template) leaves nothing to destroy.
    if (marquee) scene().destroy(*marquee);
    // Both are reset even when there was no banner, so the next period can start a new one.
    marquee = nullptr;
    isMarqueePlayed = false;
}

}  // namespace game
