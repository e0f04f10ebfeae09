// The shipped chunks leave a way forward: from the open start row (local x 7) of a chunk, hops
// that the player's own obstacle probe allows (real colliders, real ray casts, trees grown by
// their spawners) reach the chunk's last row, and the last row of any chunk laid after it. Since
// every chunk's rows 6 to 8 are open, that covers every chain the pool can lay. Also the fixed points scripts
// rely on: the player spawner at local (7, 0, 0) and open grass on rows 6 to 8.
#include "game/Kinds.h"
#include "game/world/CarFactory.h"
#include "game/world/Map.h"
#include "game/world/PlayerFactory.h"
#include "game/world/TreeFactory.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int kRows = 15;
constexpr int kBand = 4;  // the player's MoveZLimit

struct ChunkSet {
    Scene scene;
    std::vector<Object*> templates;

    ChunkSet() {
        game::registerGameKinds();
        auto result = loadSceneFile(scene, Resources::global().assetDir().string() + "/scenes/chunks.json");
        EXPECT_TRUE(result.ok()) << result.message();
        for (Object* t : result.templates)
            if (t->getComponent<game::Map>()) templates.push_back(t);
    }

    // Lays the chunks at root x = 0, 15, 30... far from the other layouts, and grows their trees.
    std::vector<Object*> lay(const std::vector<Object*>& chunks, float z) {
        std::vector<Object*> placed;
        for (size_t i = 0; i < chunks.size(); ++i)
            placed.push_back(
                &scene.instantiate(*chunks[i], Vec3{float(kRows * i), 0.f, z}, Quat{1.f, 0.f, 0.f, 0.f}));
        scene.frame(1.f / 60.f);
        return placed;
    }
};

// Would the player's probe refuse a hop from (x, z) by (dx, dz)? Blocked by anything but a chest;
// water counts as blocked too, since a hop into it ends the run.
bool hopRefused(PhysicsWorld& physics, float x, float z, int dx, int dz) {
    RaycastHit hit;
    if (!physics.raycast(Vec3{x, 0.f, z}, Vec3{float(dx), 0.f, float(dz)}, 1.f, hit)) return false;
    return hit.collider->object().tag() != "Treasure";
}

bool wayForward(PhysicsWorld& physics, float rootX, float z0, int rows) {
    std::set<std::pair<int, int>> seen;
    std::vector<std::pair<int, int>> todo;
    for (int z = -kBand; z <= kBand; ++z) {
        seen.insert({7, z});
        todo.push_back({7, z});
    }
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!todo.empty()) {
        auto [x, z] = todo.back();
        todo.pop_back();
        if (x == rows - 1) return true;
        for (auto& d : dirs) {
            int nx = x + d[0], nz = z + d[1];
            if (nx < 0 || nx >= rows || nz < -kBand || nz > kBand || seen.count({nx, nz})) continue;
            if (hopRefused(physics, rootX + x, z0 + z, d[0], d[1])) continue;
            seen.insert({nx, nz});
            todo.push_back({nx, nz});
        }
    }
    return false;
}

TEST(ChunkContent, EveryChunkAndEveryPairLeavesAWayForward) {
    ChunkSet set;
    ASSERT_GE(set.templates.size(), 10u);
    PhysicsWorld& physics = set.scene.service<PhysicsWorld>();
    float z = 0.f;
    for (Object* a : set.templates) {
        z += 100.f;
        set.lay({a}, z);
        EXPECT_TRUE(wayForward(physics, 0.f, z, kRows)) << a->name();
        for (Object* b : set.templates) {
            z += 100.f;
            set.lay({a, b}, z);
            EXPECT_TRUE(wayForward(physics, 0.f, z, 2 * kRows)) << a->name() << " then " << b->name();
        }
    }
}

TEST(ChunkContent, ChunksKeepTheFixedPointsScriptsRelyOn) {
    ChunkSet set;
    for (Object* t : set.templates) {
        SCOPED_TRACE(t->name());
        int players = 0;
        std::set<float> laneRows;
        std::vector<Object*> todo{t};
        while (!todo.empty()) {
            Object* o = todo.back();
            todo.pop_back();
            for (Object* c : o->children()) todo.push_back(c);
            Vec3 p = o->transform().localPosition();
            if (o->getComponent<game::PlayerFactory>()) {
                ++players;
                EXPECT_EQ(p, (Vec3{7.f, 0.f, 0.f}));
            }
            if (o->getComponent<game::CarFactory>()) {
                laneRows.insert(p.x);
                EXPECT_GT(std::fabs(p.z), float(kBand)) << "lane spawners stand at the strip edge";
            }
            if (o->getComponent<game::TreeFactory>() || o->tag() == "Water") {
                EXPECT_TRUE(p.x < 6.f || p.x > 8.f) << "rows 6 to 8 are open grass: " << o->name();
            }
        }
        EXPECT_EQ(players, 1);
        for (float r : {6.f, 7.f, 8.f}) EXPECT_EQ(laneRows.count(r), 0u);
    }
}

}  // namespace
