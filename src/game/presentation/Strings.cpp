/*
 * Chooses one of two string tables by language number.
 */
#include "game/presentation/Strings.h"

#include "game/core/Values.h"

namespace game {

void Strings::bind(platform::KindBuilder<Strings>& k) {
    k.name("Strings");
    k.field<&Strings::EN_STRINGS>("EN_STRINGS");
    k.field<&Strings::JP_STRINGS>("JP_STRINGS");
}

// No copy is made here; Localization makes its own by assignment.
const std::vector<std::string>& Strings::getLocalizedStrings(int32_t language) const {
    return language == Values::LANGUAGE_JP ? JP_STRINGS : EN_STRINGS;
}

}  // namespace game
