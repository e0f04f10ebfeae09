// SoundOutput: lets scene data (animation events, button bindings) play the hop sound.
#pragma once

#include "platform/core/Component.h"

namespace game {

class SoundOutput : public platform::Component {
  public:
    static void bind(platform::KindBuilder<SoundOutput>& k);

    void PlayPlayerMove();
};

}  // namespace game
