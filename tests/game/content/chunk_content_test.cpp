// The shipped chunks as the game lays them: the game scene loaded by the simulator, its pool's
// real chunk objects with the decorations their spawners grew at load, the real chain after a
// reset and after many level-ups that return chunks to the pool and take them again. Every tree
// and bush stands on its chunk's ground and blocks a hop into it from each side; every chunk, and
// every pair of chunks laid end to end, leaves a way forward that the player's own probe allows;
// and the fixed points scripts rely on hold.
#include "game/world/CarFactory.h"
#include "game/world/GameLevelManager.h"
#include "game/world/Map.h"
#include "game/world/MapManager.h"
#include "game/world/PlayerFactory.h"
#include "game/world/TreeFactory.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int kRows = 15;  // rows of a chunk, and the chain's level length
constexpr int kBand = 4;   // the player's MoveZLimit
constexpr int kStartRow = 7;

// The shipped game, launched by the simulator as `farmhop sim` does, idle at the check-life view.
struct ShippedGame : testing_support::ShippedGame {
    explicit ShippedGame(uint64_t seed)
        : testing_support::ShippedGame(testing_support::shippedOptions(seed, frontend::HostMode::Script)) {
        EXPECT_TRUE(started) << error;
        sim.wait(0.6);  // the reset lays the first chain
    }

    PhysicsWorld& physics() { return scene().service<PhysicsWorld>(); }

    // Every chunk of the game, in the pool or in the chain: the pool's children keep them all.
    std::vector<Object*> chunks() {
        Object* pool = scene().findByName("MapPool");
        EXPECT_NE(pool, nullptr);
        std::vector<Object*> list;
        if (pool)
            for (Object* c : pool->children())
                if (c->getComponent<game::Map>()) list.push_back(c);
        return list;
    }

    std::vector<Object*> chain() {
        std::vector<Object*> list;
        if (auto* maps = frontend::firstInScene<game::MapManager>(scene()))
            for (auto& c : maps->CurMaps)
                if (c) list.push_back(&*c);
        return list;
    }

    // One level-up as the far record raises it, then long enough for the delayed removal.
    void levelUp() {
        auto* levels = frontend::firstInScene<game::GameLevelManager>(scene());
        ASSERT_NE(levels, nullptr);
        levels->WalkLevelCheckListener(float(levels->LevelLength * levels->CurLevel));
        sim.wait(1.6);
    }
};

struct Decoration {
    Object* object;
    Object* spawner;
};

// The decorations a chunk's spawners grew: the solid, untagged children of its root, each at the
// cell of the decoration spawner beside it.
std::vector<Decoration> decorationsOf(Object& chunk) {
    std::vector<Object*> spawners, solids;
    for (Object* c : chunk.children()) {
        if (c->getComponent<game::TreeFactory>())
            spawners.push_back(c);
        else if (c->getComponent<Collider>() && c->tag() != "Water")
            solids.push_back(c);
    }
    std::vector<Decoration> out;
    for (Object* s : spawners) {
        Vec3 at = s->transform().localPosition();
        Object* found = nullptr;
        for (Object* d : solids) {
            Vec3 p = d->transform().localPosition();
            if (p.x == at.x && p.z == at.z) found = d;
        }
        EXPECT_NE(found, nullptr) << "no decoration grew at " << s->path();
        if (found) out.push_back({found, s});
    }
    EXPECT_EQ(out.size(), solids.size()) << chunk.name() << ": a solid child without a spawner";
    return out;
}

void expectOnTheGround(Object& chunk) {
    const float ground = chunk.transform().position().y;
    for (auto& d : decorationsOf(chunk))
        EXPECT_FLOAT_EQ(d.object->transform().position().y, ground + 0.5f)
            << d.object->path() << " floats off its chunk's ground";
}

// The player's probe: a ray of one unit from its cell at ground height in the hop's direction.
bool probeHits(PhysicsWorld& physics, Vec3 from, int dx, int dz, Object* expected) {
    RaycastHit hit;
    if (!physics.raycast(from, Vec3{float(dx), 0.f, float(dz)}, 1.f, hit)) return false;
    return expected ? hit.object() == expected : true;
}

// A placed chunk (root on the ground): each decoration inside the band is what the probe meets
// from each free neighbouring cell.
void expectTreesBlock(PhysicsWorld& physics, Object& chunk) {
    auto decorations = decorationsOf(chunk);
    std::set<std::pair<int, int>> taken;
    for (auto& d : decorations) {
        Vec3 p = d.object->transform().position();
        taken.insert({int(std::lround(p.x)), int(std::lround(p.z))});
    }
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& d : decorations) {
        Vec3 p = d.object->transform().position();
        int x = int(std::lround(p.x)), z = int(std::lround(p.z));
        if (std::abs(z) > kBand) continue;
        for (auto& dir : dirs) {
            int fx = x - dir[0], fz = z - dir[1];
            if (taken.count({fx, fz})) continue;
            EXPECT_TRUE(probeHits(physics, Vec3{float(fx), 0.f, float(fz)}, dir[0], dir[1], d.object))
                << "a hop from (" << fx << ", " << fz << ") into " << d.object->path() << " is allowed";
        }
    }
}

// Would the player's probe refuse a hop from (x, z)? Chests don't stop a hop; runners and the
// player itself come and go and are not part of the layout; water counts as refused, since a hop
// into it ends the run.
bool hopRefused(PhysicsWorld& physics, float x, float z, float y, int dx, int dz) {
    RaycastHit hit;
    if (!physics.raycast(Vec3{x, y, z}, Vec3{float(dx), 0.f, float(dz)}, 1.f, hit)) return false;
    const std::string& tag = hit.tag();
    return tag != "Treasure" && tag != "Car" && tag != "Player";
}

// A way forward over the rows from `first` to `last` (world x), across the band at lateral offset
// z0, starting anywhere on row `first`.
bool wayForward(PhysicsWorld& physics, int first, int last, float z0, float y) {
    std::set<std::pair<int, int>> seen;
    std::vector<std::pair<int, int>> todo;
    for (int z = -kBand; z <= kBand; ++z) {
        seen.insert({first, z});
        todo.push_back({first, z});
    }
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!todo.empty()) {
        auto [x, z] = todo.back();
        todo.pop_back();
        if (x == last) return true;
        for (auto& d : dirs) {
            int nx = x + d[0], nz = z + d[1];
            if (nx < first || nx > last || nz < -kBand || nz > kBand || seen.count({nx, nz})) continue;
            if (hopRefused(physics, float(x), z0 + float(z), y, d[0], d[1])) continue;
            seen.insert({nx, nz});
            todo.push_back({nx, nz});
        }
    }
    return false;
}

TEST(ChunkContent, DecorationsStandOnTheirChunkAndBlockHopsThroughResetsAndReuse) {
    for (uint64_t seed : {1u, 5u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ShippedGame game(seed);
        auto all = game.chunks();
        ASSERT_GE(all.size(), 10u);
        for (Object* c : all) expectOnTheGround(*c);

        std::map<Object*, int> timesLaid;
        for (int step = 0; step < 40; ++step) {
            auto chain = game.chain();
            ASSERT_EQ(chain.size(), 4u) << "after level-up " << step;
            for (Object* c : chain) {
                SCOPED_TRACE(c->name() + " after level-up " + std::to_string(step));
                ++timesLaid[c];
                EXPECT_EQ(c->transform().position().y, 0.f);
                expectOnTheGround(*c);
                expectTreesBlock(game.physics(), *c);
            }
            const int first = int(chain.front()->transform().position().x) + kStartRow;
            const int last = int(chain.back()->transform().position().x) + kRows - 1;
            EXPECT_TRUE(wayForward(game.physics(), first, last, 0.f, 0.f))
                << "the chain after level-up " << step;
            game.levelUp();
        }
        // The walk returned chunks to the pool and laid them again.
        int reused = 0;
        for (auto& [chunk, n] : timesLaid)
            if (n > 4) ++reused;
        EXPECT_GT(reused, 0);
        for (Object* c : all) expectOnTheGround(*c);
    }
}

TEST(ChunkContent, EveryChunkAndEveryPairLeavesAWayForward) {
    ShippedGame game(1);
    auto all = game.chunks();
    ASSERT_GE(all.size(), 10u);
    // Far from the chain and its runners: the pool's own objects, moved as the chain moves them.
    auto place = [&](Object* c, float x, float z) {
        c->transform().setPosition({x, 0.f, z});
        game.sim.runFrames(1);
    };
    float z = 1000.f;
    for (Object* a : all) {
        z += 100.f;
        place(a, 0.f, z);
        EXPECT_TRUE(wayForward(game.physics(), kStartRow, kRows - 1, z, 0.f)) << a->name();
        for (Object* b : all) {
            if (b == a) continue;  // the pool lends a chunk to the chain once at a time
            place(b, float(kRows), z);
            EXPECT_TRUE(wayForward(game.physics(), kStartRow, 2 * kRows - 1, z, 0.f))
                << a->name() << " then " << b->name();
            place(b, float(kRows), z + 50.f);
        }
        place(a, 0.f, z + 50.f);
    }
}

TEST(ChunkContent, ChunksKeepTheFixedPointsScriptsRelyOn) {
    ShippedGame game(1);
    for (Object* chunk : game.chunks()) {
        SCOPED_TRACE(chunk->name());
        int players = 0;
        std::set<float> laneRows;
        for (Object* o : chunk->children()) {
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
