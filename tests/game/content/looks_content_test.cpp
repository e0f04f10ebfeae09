// What players see of the shipped data: every thing the game draws has looks, every colour they
// name is in the palette, and each chunk's ground is drawn from the same layout as its colliders
// (water drawn exactly where a hop drowns, grass or track everywhere else).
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
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using namespace platform;

namespace {

struct ShippedGame : testing_support::ShippedGame {
    ShippedGame()
        : testing_support::ShippedGame(testing_support::shippedOptions(1, frontend::HostMode::Script)) {
        EXPECT_TRUE(started) << error;
        sim.wait(0.6);
    }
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
    game::GameAssets* assets = game::GameAssets::i(game.sim.scene());
    ASSERT_NE(assets, nullptr);

    // Each runner kind's animal model, as the catalogue hands it to the lanes.
    ASSERT_EQ(assets->CarDictionary().size(), 6u);
    std::set<std::string> models;
    for (const auto& [kind, data] : assets->CarDictionary()) {
        ASSERT_TRUE(data.character) << game::GameAssets::characterName(kind);
        EXPECT_GE(boxesIn(*data.character), 8u) << game::GameAssets::characterName(kind) << " has no model";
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
            EXPECT_TRUE(looks && looks->shimmer && !looks->boxes.empty())
                << o.path() << " is not drawn as water";
        }
    });
    EXPECT_EQ(decorations.size(), 2u);
    for (const Object* d : decorations) EXPECT_GE(boxesIn(*d), 3u) << d->name();
    EXPECT_GT(waters, 10u);
}

TEST(ShippedLooks, EveryColourIsInBothPalettes) {
    ShippedGame game;
    for (const char* file : {"/palette.json", "/palette-colour-safe.json"}) {
        Palette palette;
        std::string error;
        ASSERT_TRUE(palette.load(Resources::of(game.sim.scene()).assetDir().string() + file, &error))
            << error;

        size_t checked = 0;
        auto check = [&](const Object& o) {
            if (auto* l = o.getComponent<Looks>())
                for (const auto& b : l->boxes) {
                    ++checked;
                    EXPECT_TRUE(palette.find(b.color))
                        << file << ": " << o.path() << ": colour '" << b.color << "'";
                }
        };
        game.scene().forEachObject([&](Object& o) { check(o); });
        for (const char* name : {"Player", "Pig", "Sheep", "Horse", "Alpaca", "Cow", "Goat", "TreasureBig",
                                 "TreasureSmall", "Tree", "Bush"}) {
            const Object* t = Resources::of(game.sim.scene()).findTemplate(name);
            ASSERT_NE(t, nullptr) << name;
            forTree(*t, check);
        }
        EXPECT_GT(checked, 1000u);
    }
}

// Colour blindness simulated on a colour: the full-severity matrices of Machado, Oliveira and
// Fernandes (2009) in linear RGB, then CIELAB (D65) to measure how far apart two colours look.
struct Lab {
    double l, a, b;
};
enum class Vision { Typical, Deuteranopia, Protanopia, Tritanopia };
Lab seenAs(Rgba8 c, Vision v) {
    static const double kMatrices[4][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
    };
    auto linear = [](uint32_t byte) {
        double x = byte / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    const double in[3] = {linear(c & 0xff), linear((c >> 8) & 0xff), linear((c >> 16) & 0xff)};
    double rgb[3];
    const auto& m = kMatrices[static_cast<int>(v)];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
double apart(const Lab& p, const Lab& q) {
    return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

// The closest pair of colours from two different groups (runners, ground, water, chests), as
// seen with each kind of vision.
struct Closest {
    double distance = 1e9;
    std::string what;
};
Closest closestPair(const Palette& palette) {
    const std::vector<std::vector<std::string>> groups = {
        {"pig", "sheep_wool", "horse", "alpaca", "cow", "goat"},
        {"grass", "grass_dark", "track", "track_dark"},
        {"water", "water_deep"},
        {"chest_wood", "chest_trim", "chest_big", "gold"},
    };
    const std::pair<Vision, const char*> visions[] = {{Vision::Typical, "typical"},
                                                      {Vision::Deuteranopia, "deuteranopia"},
                                                      {Vision::Protanopia, "protanopia"},
                                                      {Vision::Tritanopia, "tritanopia"}};
    Closest out;
    for (auto [vision, visionName] : visions)
        for (size_t g = 0; g < groups.size(); ++g)
            for (size_t h = g + 1; h < groups.size(); ++h)
                for (const auto& a : groups[g])
                    for (const auto& b : groups[h]) {
                        auto ca = palette.find(a), cb = palette.find(b);
                        EXPECT_TRUE(ca && cb) << a << " or " << b << " is missing";
                        if (!ca || !cb) continue;
                        if (double d = apart(seenAs(*ca, vision), seenAs(*cb, vision)); d < out.distance)
                            out = {d, a + " and " + b + " with " + visionName};
                    }
    return out;
}

TEST(ShippedLooks, TheColourSafePaletteKeepsRunnersGroundWaterAndChestsApartForEveryVision) {
    // 20 in CIELAB is about what tells two flat patches apart at a glance.
    constexpr double kApart = 20.0;
    Scene scene;  // the asset folder is the running game's
    const std::string dir = Resources::of(scene).assetDir().string();
    Palette standard, safe;
    std::string error;
    ASSERT_TRUE(standard.load(dir + "/palette.json", &error)) << error;
    ASSERT_TRUE(safe.load(dir + "/palette-colour-safe.json", &error)) << error;
    const Closest s = closestPair(safe);
    EXPECT_GE(s.distance, kApart) << "closest: " << s.what;
    // The measure does see the trouble the second palette is there for: in the standard one a
    // horse and a chest are the same brown.
    const Closest t = closestPair(standard);
    EXPECT_LT(t.distance, kApart) << "closest: " << t.what;
}

// The chests' bodies and the chick read apart at a glance in both palettes: a chest is not taken
// for the player.
TEST(ShippedLooks, TheChestsAreNotTheChicksYellow) {
    Scene scene;
    const std::string dir = Resources::of(scene).assetDir().string();
    for (const char* file : {"/palette.json", "/palette-colour-safe.json"}) {
        Palette palette;
        std::string error;
        ASSERT_TRUE(palette.load(dir + file, &error)) << error;
        const auto chick = palette.find("chick");
        ASSERT_TRUE(chick);
        for (const char* body : {"chest_wood", "chest_big"}) {
            const auto c = palette.find(body);
            ASSERT_TRUE(c) << file << " " << body;
            EXPECT_GE(apart(seenAs(*chick, Vision::Typical), seenAs(*c, Vision::Typical)), 40.0)
                << file << " " << body;
        }
    }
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
