// Strings: the English and Japanese string tables, set in scene data and indexed by position.
#pragma once

#include "platform/core/Component.h"

#include <string>
#include <vector>

namespace game {

class Strings : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Strings>& k);

    std::vector<std::string> EN_STRINGS;
    std::vector<std::string> JP_STRINGS;

    // JP_STRINGS for LANGUAGE_JP, EN_STRINGS for every other value.
    const std::vector<std::string>& getLocalizedStrings(int32_t language) const;
};

}  // namespace game
