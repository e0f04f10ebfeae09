// A chest's opening animation. A chest created at x <= 5 (near the start of the run) removes
// itself at once; any other shows the first frame of its "Open" state, closed, until it opens.
#pragma once

#include "platform/core/Component.h"

namespace platform {
class Animator;
}

namespace game {

class TreasureAni : public platform::Component {
  public:
    static void bind(platform::KindBuilder<TreasureAni>& k);

    platform::Ref<platform::Animator> animator;

    void onFirstActive() override;
    void Open();
};

}  // namespace game
