// A developer aid: pressing M deletes the first three entries of the stored chunk chain record.
#pragma once

#include "platform/core/Component.h"

namespace game {

class PlayerPrefsTest : public platform::Component {
  public:
    PlayerPrefsTest() { useFrameStep(); }
    static void bind(platform::KindBuilder<PlayerPrefsTest>& k);

    void onFrame() override;
};

}  // namespace game
