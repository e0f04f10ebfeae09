// Sprites: the English and Japanese picture tables, set in scene data and indexed by position.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiTypes.h"

#include <vector>

namespace game {

class Sprites : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Sprites>& k);

    std::vector<platform::Sprite> EN_SPRITES;
    std::vector<platform::Sprite> JP_SPRITES;

    // JP_SPRITES for LANGUAGE_JP, EN_SPRITES for every other value.
    const std::vector<platform::Sprite>& getLocalizedSprites(int32_t language) const;
};

}  // namespace game
