// Turns the player's far record into level-ups: each time the record reaches the next multiple of
// LevelLength, the level counts up once and LevelUpHandler is raised (scene data hangs the chunk
// chain's add and delayed removal on it).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class GameLevelManager : public platform::Component {
  public:
    static void bind(platform::KindBuilder<GameLevelManager>& k);

    int32_t LevelLength = 15;  // units along x per level; also the spacing of chunk roots
    int32_t CurLevel = 1;
    platform::Event LevelUpHandler;

    void ResetLevel();
    // Val is the far record. At most one level-up per call, however far past the mark Val lies.
    void WalkLevelCheckListener(float Val);
};

}  // namespace game
