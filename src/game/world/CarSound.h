// The runner's sounds, each one one-shot through the sound manager. The hit also stops the music.
#pragma once

#include "platform/core/Component.h"

namespace game {

class CarSound final : public platform::Component {
  public:
    static void bind(platform::KindBuilder<CarSound>& k);

    void HitByCar();
    void Horn();
    void Pass();
};

}  // namespace game
