// What players see of the shipped data: every thing the game draws has looks, every colour they
// name is in the palette, and each chunk's ground is drawn from the same layout as its colliders
// (water drawn exactly where a hop drowns, grass or track everywhere else).
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "game/core/GameAssets.h"
#include "game/world/Map.h"
#include "game/world/ObjectPoolManager.h"
#include "game/world/TreeFactory.h"
#include "platform/animation/Animator.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/render/Looks.h"
#include "platform/render/Palette.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

using namespace platform;

namespace {

struct ShippedGame {
    // Declared before the simulator, which is handed this stream in its constructor.
    std::ostringstream out;
    frontend::Simulator sim;

    ShippedGame() : sim(options(), out) {
        std::string error;
        // GoogleTest's fatal assertions cannot be used in a constructor, so a failed start is
        // recorded and the test body still runs.
        EXPECT_TRUE(sim.start(&error)) << error;
        sim.wait(0.6);
    }
    // Static because it is called in the initialiser list, before the simulator member exists.
    static frontend::SimOptions options() {
        frontend::SimOptions o;
        o.quiet = true;
        o.host = frontend::HostMode::Script;
        return o;
    }
    Scene& scene() { return sim.scene(); }
};

void forTree(const Object& o, const std::function<void(const Object&)>& fn) {
    // The root is visited first, then each child's whole subtree, so a caller needs no separate
    // step for the root itself.
    fn(o);
    for (const Object* c : o.children()) forTree(*c, fn);
}

// The boxes of every looks in the tree.
size_t boxesIn(const Object& tree) {
    size_t n = 0;
    forTree(tree, [&](const Object& o) {
        // Looks without boxes add nothing, so the minimum counts in the tests also catch a model
        // whose looks are empty.
        if (auto* l = o.getComponent<Looks>()) n += l->boxes.size();
    });
    return n;
}

TEST(ShippedLooks, EveryDrawnThingHasLooks) {
    ShippedGame game;
    game::GameAssets* assets = game::GameAssets::i();
    ASSERT_NE(assets, nullptr);

    // Each runner kind's animal model, as the catalogue hands it to the lanes.
    ASSERT_EQ(assets->CarDictionary().size(), 6u);
    std::set<std::string> models;
    for (const auto& [kind, data] : assets->CarDictionary()) {
        // Fatal because the next lines dereference the model.
        ASSERT_TRUE(data.character) << game::GameAssets::characterName(kind);
        EXPECT_GE(boxesIn(*data.character), 8u) << game::GameAssets::characterName(kind) << " has no model";
        // Models are told apart by name, so two kinds pointing at objects of the same name leave
        // fewer than six entries.
        models.insert(data.character->name());
    }
    EXPECT_EQ(models.size(), 6u) << "two runner kinds share one model";

    // The player the pool spawns.
    auto* pool = frontend::firstInScene<game::ObjectPoolManager>(game.scene());
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(pool->OrlPlayer);
    EXPECT_GE(boxesIn(*pool->OrlPlayer), 6u);

    // Both chests, with looks on the lid that the opening clip turns.
    ASSERT_EQ(assets->TreasureViewArray.size(), 2u);
    // The fixed size of two relies on the assertion just above.
    size_t chestBoxes[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        const Object& chest = *assets->TreasureViewArray[i];
        chestBoxes[i] = boxesIn(chest);
        EXPECT_GE(chestBoxes[i], 6u) << chest.name();
        auto* animator = chest.getComponent<Animator>();
        ASSERT_NE(animator, nullptr) << chest.name();
        const Object* lid = chest.findChild("Lid");
        ASSERT_NE(lid, nullptr) << chest.name();
        EXPECT_NE(lid->getComponent<Looks>(), nullptr) << chest.name() << ": the lid that opens is not drawn";
    }

    // Trees and bushes every decoration spawner can grow, and the water of every chunk.
    std::set<const Object*> decorations;
    size_t waters = 0;
    game.scene().forEachObject([&](Object& o) {
        if (auto* f = o.getComponent<game::TreeFactory>())
            for (auto& t : f->SpawnTemplates)
                if (t) decorations.insert(&*t);
        if (o.tag() == "Water") {
            ++waters;
            auto* looks = o.getComponent<Looks>();
            // The null test must come first, as the other two conditions read through the pointer.
            EXPECT_TRUE(looks && looks->shimmer && !looks->boxes.empty())
                << o.path() << " is not drawn as water";
        }
    });
    EXPECT_EQ(decorations.size(), 2u);
    for (const Object* d : decorations) EXPECT_GE(boxesIn(*d), 3u) << d->name();
    EXPECT_GT(waters, 10u);
}

TEST(ShippedLooks, EveryColourIsInThePalette) {
    ShippedGame game;
    Palette palette;
    std::string error;
    ASSERT_TRUE(palette.load(Resources::global().assetDir().string() + "/palette.json", &error)) << error;

    // Counts boxes rather than distinct colours. The minimum at the end keeps the test from
    // passing because it found little or nothing to check.
    size_t checked = 0;
    // Looks at one object without its children. The scene walk calls it for each object it visits,
    // while the templates below need forTree to reach their parts.
    auto check = [&](const Object& o) {
        if (auto* l = o.getComponent<Looks>())
            for (const auto& b : l->boxes) {
                ++checked;
                EXPECT_TRUE(palette.find(b.color)) << o.path() << ": colour '" << b.color << "'";
            }
    };
    game.scene().forEachObject([&](Object& o) { check(o); });
    for (const char* name : {"Player", "Pig", "Sheep", "Horse", "Alpaca", "Cow", "Goat", "TreasureBig",
                             "TreasureSmall", "Tree", "Bush"}) {
        const Object* t = Resources::global().findTemplate(name);
        ASSERT_NE(t, nullptr) << name;
        forTree(*t, check);
    }
    EXPECT_GT(checked, 1000u);
}

// In chunk-local space: does a looks box of `o` cover the column at (x, z)?
bool covers(const Object& o, float x, float z) {
    auto* looks = o.getComponent<Looks>();
    if (!looks) return false;
    Vec3 at = o.transform().localPosition();
    for (const auto& b : looks->boxes) {
        // Box centres are relative to their object, so adding its local position gives chunk space
        // only for a direct child of the chunk. Rotation and scale are not applied.
        Vec3 c = b.center + at;
        // Height is ignored, and a point exactly on an edge is not covered: a box 1 wide centred
        // on x = 3 covers 3 but neither 2.5 nor 3.5.
        if (std::abs(x - c.x) < b.size.x / 2 && std::abs(z - c.z) < b.size.z / 2) return true;
    }
    return false;
}

TEST(ShippedLooks, GroundIsDrawnWhereTheCollidersSayItIs) {
    ShippedGame game;
    Object* pool = game.scene().findByName("MapPool");
    ASSERT_NE(pool, nullptr);
    int chunks = 0;
    for (Object* chunk : pool->children()) {
        if (!chunk->getComponent<game::Map>()) continue;
        ++chunks;
        for (int x = 0; x < 15; ++x) {
            // Each row is checked against its own strip alone, so ground from a neighbouring row's
            // strip that reaches into this one does not fill a hole.
            Object* ground = chunk->findChild("Ground" + std::to_string(x));
            ASSERT_NE(ground, nullptr) << chunk->name() << " row " << x << " has no ground strip";
            // Nine cells across, the band from -4 to 4, give 15 x 9 = 135 cells for each chunk.
            for (int z = -4; z <= 4; ++z) {
                const Object* water = nullptr;
                for (Object* c : chunk->children()) {
                    auto* box = c->getComponent<BoxCollider>();
                    if (c->tag() != "Water" || !box) continue;
                    Vec3 p = c->transform().localPosition() + box->center();
                    // The same strict edge rule as in covers, so drawing and collider are compared
                    // alike. A water box centred on z = 0 and 4 deep takes in the cells -1, 0 and
                    // 1, but not -2 or 2.
                    if (std::abs(x - p.x) < box->size().x / 2 && std::abs(z - p.z) < box->size().z / 2)
                        water = c;
                }
                const std::string cell =
                    chunk->name() + " cell (" + std::to_string(x) + ", " + std::to_string(z) + ")";
                // Both directions matter: over water the ground must leave a gap as well as the
                // water being drawn, and elsewhere the ground must have none.
                if (water) {
                    EXPECT_FALSE(covers(*ground, float(x), float(z))) << cell << ": ground drawn over water";
                    EXPECT_TRUE(covers(*water, float(x), float(z)))
                        << cell << ": water not drawn where it drowns";
                } else {
                    EXPECT_TRUE(covers(*ground, float(x), float(z))) << cell << ": a hole in the ground";
                }
            }
        }
    }
    // Without a minimum, a pool with no chunks in it would pass with nothing compared.
    EXPECT_GE(chunks, 6);
}

}  // namespace
