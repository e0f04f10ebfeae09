// BirdSoundPlayer: makes some scene objects call out with a random bird clip now and then. When
// it first becomes active, one carrier in about five decides to call, first after 5.5–15.5 s
// and then at its own fixed period in the same range, for as long as the object lives.
#pragma once

#include "platform/core/Component.h"

namespace game {

class BirdSoundPlayer : public platform::Component {
  public:
    static void bind(platform::KindBuilder<BirdSoundPlayer>& k);

    void onFirstActive() override;
    // One bird call at this object's world position.
    void PlaySound();
};

}  // namespace game
