// The chain of map chunks laid end to end along +x. A reset returns every chunk to the pool and
// places four fresh random ones, one every 0.1 s; each level-up places one more ahead and, a
// moment later, returns the oldest. The pool indices of the chunks in use are written to the
// settings store under "ARRAYTEST0", "ARRAYTEST1", ... (never read back by the game).
//
// Scene data drives it: run initialisation calls ResetMap (and ResetLevel of GameLevelManager),
// the far-record event calls WalkLevelCheckListener, and LevelUpHandler calls AddMap,
// RemoveLastestMapDelay and UpdateRecordMapIndexDelay. The pool needs more than five chunks.
#pragma once

#include "game/core/Singletons.h"

#include <vector>

namespace game {

class mapFactory;
class GameLevelManager;

class MapManager : public SingletonBehavior<MapManager> {
  public:
    static void bind(platform::KindBuilder<MapManager>& k);

    platform::Ref<game::mapFactory> mapFactory;              // the placing point
    platform::Ref<game::GameLevelManager> GameLevelManager;  // on this object; looked up at reset
    std::vector<platform::Ref<platform::Object>> CurMaps;    // chunks in use, oldest first
    std::vector<int32_t> CurMapIndex;  // the pool index each entry of CurMaps was taken with
    int32_t LevelWarp = 0;             // chunks added since the last reset

    void ResetMap();
    void AddMap();
    void AddMap(int32_t Index);
    void RemoveLastestMap();
    void RemoveLastestMapDelay();
    void UpdateRecordMapIndex();
    void UpdateRecordMapIndexDelay();

    // Root x of chunk number n after a reset: LevelLength * n - LevelLength / 2 in integers.
    static float chunkRootX(int32_t levelLength, int32_t n);

  private:
    void RemoveAllMap();
    void Init();
    void RemoveMap(int32_t i);
};

}  // namespace game
