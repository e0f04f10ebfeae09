#include "game/presentation/Localization.h"

#include "game/core/Singletons.h"
#include "game/economy/GameSystemExample.h"
#include "game/presentation/MarqueeManager.h"
#include "game/presentation/Values.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace game {

void Localization::bind(platform::KindBuilder<Localization>& k) {
    k.name("Localization");
    k.field<&Localization::language>("language");
    k.field<&Localization::stringResource>("stringResource");
    k.field<&Localization::spriteResource>("spriteResource");
    k.field<&Localization::texts>("texts");
    k.field<&Localization::images>("images");
    k.op<&Localization::setLanguage>("setLanguage");
    k.op<&Localization::localizationSetup>("localizationSetup");
    k.op<&Localization::setupLocalizedData>("setupLocalizedData");
}

void Localization::onCreate() { adoptStaticInstance(instance, *this); }

void Localization::setLanguage(int32_t l) {
    language = l;
    localizationSetup();
}

void Localization::localizationSetup() {
    strings = stringResource->getLocalizedStrings(language);
    sprites = spriteResource->getLocalizedSprites(language);
    GameSystemExample::Instance()->getLocalizedTemplates(language);
    setupLocalizedData();
}

void Localization::putString(size_t to, size_t from) {
    if (from >= strings.size()) {
        platform::log(fmt::format("Localization on {}: no string {} for texts[{}] (the table has {}); label left as it was",
                                  object().path(), from, to, strings.size()));
        return;
    }
    if (to >= texts.size() || !texts[to]) {
        platform::log(fmt::format("Localization on {}: texts[{}] is missing (scene data gives {} labels)",
                                  object().path(), to, texts.size()));
        return;
    }
    texts[to]->text = strings[from];
}

void Localization::putSprite(size_t to, size_t from) {
    if (from >= sprites.size()) {
        platform::log(fmt::format("Localization on {}: no picture {} for images[{}] (the table has {}); image left as it was",
                                  object().path(), from, to, sprites.size()));
        return;
    }
    if (to >= images.size() || !images[to]) {
        platform::log(fmt::format("Localization on {}: images[{}] is missing (scene data gives {} images)",
                                  object().path(), to, images.size()));
        return;
    }
    images[to]->sprite = sprites[from];
}

void Localization::setupLocalizedData() {
    putSprite(0, 0);
    putSprite(1, 1);
    putSprite(2, 1);
    putSprite(3, 2);
    putSprite(4, 2);
    putString(0, 0);
    putString(1, 0);
    putString(2, 3);
    MarqueeManager::Instance()->setup();
}

}  // namespace game
