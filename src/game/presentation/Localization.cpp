/*
 * Loads the tables of the chosen language and copies their entries onto the labels and images
 * listed by scene data. setLanguage stores the language and runs localizationSetup, which replaces
 * both tables before setupLocalizedData hands them out. That order matters, since the last step
 * makes MarqueeManager read its text back from the new string table.
 */
#include "game/presentation/Localization.h"

#include "game/core/GameSystem.h"
#include "game/core/Singletons.h"
#include "game/core/Values.h"
#include "game/presentation/MarqueeManager.h"
#include "platform/core/Scene.h"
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

void Localization::onCreate() {
    adoptStaticInstance(instance, *this);
}

void Localization::setLanguage(int32_t l) {
    language = l;
    localizationSetup();
}

void Localization::localizationSetup() {
    strings = stringResource->getLocalizedStrings(language);
    sprites = spriteResource->getLocalizedSprites(language);
    GameSystem::Instance(scene())->getLocalizedTemplates(language);
    setupLocalizedData();
}

namespace {
// The words a log line uses for one kind of localized target.
struct TargetWords {
    const char* entry;   // what the table holds: "string", "picture"
    const char* slots;   // the field of targets: "texts", "images"
    const char* target;  // one target: "label", "image"
};

// Labels and images share this code through the member pointer; V is deduced from both field and
// table, so their types must match exactly.
template <class Target, class V>
void putEntry(const platform::Object& owner, const std::vector<platform::Ref<Target>>& targets,
              V Target::*field, const std::vector<V>& table, size_t to, size_t from, const TargetWords& w) {
    // Checked before the target, so when both are missing only the entry is logged. An index equal
    // to the size is already missing: entry 3 needs four strings.
    if (from >= table.size()) {
        owner.scene().log(
            fmt::format("Localization on {}: no {} {} for {}[{}] (the table has {}); {} left as it was",
                        owner.path(), w.entry, from, w.slots, to, table.size(), w.target));
        return;
    }
    // The size test comes first, so an index past the end never reads targets; an empty slot
    // within the list is logged the same way.
    if (to >= targets.size() || !targets[to]) {
        owner.scene().log(fmt::format("Localization on {}: {}[{}] is missing (scene data gives {} {}s)",
                                      owner.path(), w.slots, to, targets.size(), w.target));
        return;
    }
    targets[to].get()->*field = table[from];
}
}  // namespace

void Localization::putString(size_t to, size_t from) {
    putEntry(object(), texts, &platform::Text::text, strings, to, from, {"string", "texts", "label"});
}

void Localization::putSprite(size_t to, size_t from) {
    putEntry(object(), images, &platform::Image::sprite, sprites, to, from, {"picture", "images", "image"});
}

void Localization::setupLocalizedData() {
    // Arguments give the target first, then the table entry: putString(2, 3) puts string 3 on
    // texts[2].
    putSprite(0, 0);
    putSprite(1, 1);
    putSprite(2, 1);
    putSprite(3, 2);
    putSprite(4, 2);
    putString(0, 0);
    putString(1, 0);
    putString(2, 3);
    MarqueeManager::Instance(scene())->setup();
}

}  // namespace game
