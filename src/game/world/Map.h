// The root component of a map chunk. Each time the chain places the chunk it sets the chunk up:
// it collects every descendant, finds the lane spawners, the chest spawner and the player
// spawner among them, and arms them in that order.
#pragma once

#include "platform/core/Component.h"

#include <vector>

namespace game {

class CarFactory;
class TreasureFactory;
class PlayerFactory;

class Map : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Map>& k);

    std::vector<platform::Ref<CarFactory>> CarSpawners;  // in discovery order
    platform::Ref<TreasureFactory> TreaureSpawner;       // at most one per chunk
    platform::Ref<PlayerFactory> playerSpawner;          // at most one per chunk
    // Every descendant of the root, depth-first, each parent before its children.
    std::vector<platform::Ref<platform::Object>> listOfChildren;

    void InitThisMap();
    // Whether the last set-up went through. Two chest spawners or two player spawners in one
    // chunk are a content error: the set-up stops before anything is armed.
    bool isSetUp() const { return setUp_; }

  private:
    void GetChildRecursive(platform::Object* obj);

    bool setUp_ = false;
};

}  // namespace game
