// The pool of prebuilt map chunks: every chunk is a direct child of the pool's object, whether it
// is in use or not. Chunks not in use are listed in MapPool; taking one moves it to its place in
// the chain, returning one parks it far away and appends it to the list. Also holds the player
// template that the player spawner of the first chunk instantiates.
#pragma once

#include "game/core/Singletons.h"

#include <vector>

namespace game {

class ObjectPoolManager : public SingletonBehavior<ObjectPoolManager> {
  public:
    static void bind(platform::KindBuilder<ObjectPoolManager>& k);

    platform::Ref<platform::Object> OrlPlayer;  // the player template
    // Chunks not in use. Chunks are taken by their position here, so the order matters.
    std::vector<platform::Ref<platform::Object>> MapPool;

    void onCreate() override;

    // Uniform over the pool's positions, with no memory of earlier draws.
    int32_t GetRandomIndex();
    // Takes the chunk at that position out of the list and moves it to Pos; absent (with a log
    // line naming the index) when there is no such entry.
    platform::Ref<platform::Object> GetMap(int32_t PoolIndex, platform::Vec3 Pos);
    // Parks the chunk far behind the chain and lists it again, last. Its lanes are not touched.
    void RestoreMap(platform::Ref<platform::Object> Map);
    // Deactivates every chunk, in use or not.
    void HiddenAllObject();
};

}  // namespace game
