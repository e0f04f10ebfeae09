/*
 * Chooses one of two picture tables by language number.
 */
#include "game/presentation/Sprites.h"

#include "game/core/Values.h"

namespace game {

void Sprites::bind(platform::KindBuilder<Sprites>& k) {
    k.name("Sprites");
    k.field<&Sprites::EN_SPRITES>("EN_SPRITES");
    k.field<&Sprites::JP_SPRITES>("JP_SPRITES");
}

// The result refers to the member itself, so copy it to keep it.
const std::vector<platform::Sprite>& Sprites::getLocalizedSprites(int32_t language) const {
    return language == Values::LANGUAGE_JP ? JP_SPRITES : EN_SPRITES;
}

}  // namespace game
