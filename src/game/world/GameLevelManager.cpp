#include "game/world/GameLevelManager.h"

namespace game {

void GameLevelManager::bind(platform::KindBuilder<GameLevelManager>& k) {
    k.name("GameLevelManager");
    k.field<&GameLevelManager::LevelLength>("LevelLength");
    k.field<&GameLevelManager::CurLevel>("CurLevel");
    k.field<&GameLevelManager::LevelUpHandler>("LevelUpHandler");
    k.op<&GameLevelManager::ResetLevel>("ResetLevel");
    k.op<&GameLevelManager::WalkLevelCheckListener>("WalkLevelCheckListener");
}

void GameLevelManager::ResetLevel() {
    CurLevel = 1;
}

void GameLevelManager::WalkLevelCheckListener(float Val) {
    // The mark is an integer product; 64 bits keep an absurd level from overflowing it. A NaN
    // record compares false and never levels up.
    const auto mark = static_cast<int64_t>(LevelLength) * static_cast<int64_t>(CurLevel);
    if (Val >= static_cast<float>(mark)) {
        CurLevel += 1;
        LevelUpHandler.raise();
    }
}

}  // namespace game
