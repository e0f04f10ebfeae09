// The language constants. Every language choice tests for LANGUAGE_JP only: any other value
// means English.
#pragma once

#include <cstdint>

namespace game {

class Values {
  public:
    static constexpr int32_t LANGUAGE_EN = 0;
    static constexpr int32_t LANGUAGE_JP = 1;
};

}  // namespace game
