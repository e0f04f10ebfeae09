// A small world for the chunk, lane and runner tests: the dispatcher and run data, a chunk pool
// of plain chunks, the chain with its level counter and placing point, and helpers to run the
// frame loop and reach private operations by name.
#pragma once

#include "game/world/GameLevelManager.h"
#include "game/world/Map.h"
#include "game/world/MapManager.h"
#include "game/world/ObjectPoolManager.h"
#include "game/world/mapFactory.h"
#include "platform/math/Random.h"
#include "platform/settings/SettingsStore.h"
#include "support/GameScene.h"

#include <string>
#include <vector>

namespace testing_support {

// Runs a bindable operation without argument by name, inside the engine's failure boundary.
inline bool callOp(platform::Component& c, const char* name) {
    const platform::OperationInfo* op = c.kind().findOperation(name, platform::ValueKind::None);
    if (!op) return false;
    return c.scene().guard(&c, name, [&] { op->invoke(c, platform::Value()); });
}

struct WorldScene : GameScene {
    platform::Object& pool;
    game::ObjectPoolManager* poolManager = nullptr;
    platform::Object& world;
    game::GameLevelManager& level;
    game::MapManager& chain;
    game::mapFactory& placer;
    std::vector<platform::Object*> chunks;

    explicit WorldScene(int chunkCount = 6, uint64_t seed = 7)
        : pool(scene.createObject("Pool")),
          world(scene.createObject("World")),
          level(world.addComponent<game::GameLevelManager>()),
          chain(world.addComponent<game::MapManager>()),
          placer(scene.createObject("Placer").addComponent<game::mapFactory>()) {
        scene.random().reseed(seed);
        platform::settings(scene) = platform::SettingsStore();
        for (int i = 0; i < chunkCount; ++i) addChunk("Chunk" + std::to_string(i));
        chain.mapFactory = &placer;
        poolManager = &pool.addComponent<game::ObjectPoolManager>();
    }

    // A chunk under the pool (before the pool component is added, so the pool lists it).
    platform::Object& addChunk(const std::string& name) {
        platform::Object& c = scene.createObject(name, &pool);
        c.addComponent<game::Map>();
        chunks.push_back(&c);
        return c;
    }

    std::vector<float> rootsInUse() const {
        std::vector<float> xs;
        for (const auto& c : chain.CurMaps) xs.push_back(c->transform().position().x);
        return xs;
    }
};

}  // namespace testing_support
