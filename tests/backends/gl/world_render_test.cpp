// The world renderer on a real GL context: the shipped scene, loaded and run as the game runs
// it (through the simulator), drawn into an offscreen framebuffer and read back. Each render is
// also written as a PNG into the build's shots folder, for a person to look at.
#include "backends/gl/GlTestContext.h"
#include "backends/gl/GlUtil.h"
#include "backends/gl/UiRenderer.h"
#include "backends/gl/WorldRenderer.h"
#include "game/core/GameAssets.h"
#include "game/rewards/TreasureMovement.h"
#include "game/world/CarMovement.h"
#include "game/world/CarViewSpawner.h"
#include "platform/core/Scene.h"
#include "platform/render/Looks.h"
#include "platform/resources/Resources.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

using testing_support::OffscreenTarget;
using testing_support::Pixels;

namespace {

// Rough classes of lit colours, wide enough for the light and the water's shimmer.
bool isGrass(const uint8_t* p) {
    return p[1] > p[0] + 30 && p[1] > p[2] + 30;
}
bool isTrack(const uint8_t* p) {
    return p[0] > 140 && p[0] >= p[1] && p[1] > p[2] && p[0] - p[2] > 45;
}
bool isWater(const uint8_t* p) {
    return p[2] > p[0] + 60 && p[2] > p[1] + 10;
}

// The share of pixels of the lower `part` of the image that pass `test`.
double shareBelow(const Pixels& px, double part, bool (*test)(const uint8_t*)) {
    int rows = static_cast<int>(px.height * part), hits = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < px.width; ++x) hits += test(px.at(x, y));
    return static_cast<double>(hits) / (rows * px.width);
}

class WorldRender : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(testing_support::glContext(&why)) << "no GL context under the virtual screen: " << why;
        std::string err = renderer_.init();
        ASSERT_EQ(err, "");
    }

    // The shipped scene, past the life gate and the start of a run.
    std::unique_ptr<frontend::Simulator> startedRun(uint64_t seed = 7) {
        auto sim = std::make_unique<frontend::Simulator>(testing_support::shippedOptions(seed), sink_);
        std::string error;
        EXPECT_TRUE(sim->start(&error)) << error;
        sim->wait(1.0);
        EXPECT_EQ(sim->press("CheckLifeButton"), "");
        sim->wait(0.5);
        EXPECT_EQ(sim->press("TitleButton"), "");
        sim->wait(0.5);
        return sim;
    }

    Pixels render(frontend::Simulator& sim, int w, int h, const std::string& shot) {
        OffscreenTarget target(w, h);
        target.bind();
        renderer_.draw(sim.scene(), {0, 0, w, h});
        Pixels p = target.read();
        testing_support::writeShot(p, shot);
        return p;
    }

    // Where a world point lands in a w x h image, as the renderer sees the scene now.
    static glm::vec2 project(frontend::Simulator& sim, platform::Vec3 world, int w, int h) {
        platform::Palette palette;
        gl::WorldFrameBuilder builder(palette);
        gl::WorldFrame frame;
        builder.build(sim.scene(), float(w) / float(h), frame);
        glm::vec4 clip = frame.view.viewProjection * glm::vec4(world, 1.f);
        return {(clip.x / clip.w * 0.5f + 0.5f) * w, (clip.y / clip.w * 0.5f + 0.5f) * h};
    }

    std::ostringstream sink_;
    gl::WorldRenderer renderer_;
};

TEST_F(WorldRender, TheShippedSceneShowsGrassTrackAndWater) {
    auto sim = startedRun();
    for (auto [w, h, name] : {std::tuple{1280, 720, "landscape"}, std::tuple{540, 960, "portrait"}}) {
        Pixels px = render(*sim, w, h, name);
        // Not blank: many colours, not one cleared screen.
        std::set<uint32_t> colours;
        for (int i = 0; i < w * h; i += 7)
            colours.insert(*reinterpret_cast<const uint32_t*>(&px.rgba[i * 4]));
        EXPECT_GT(colours.size(), 200u) << name;
        // The ground region (the lower part of the view) holds all three kinds of ground.
        EXPECT_GT(shareBelow(px, 0.6, isGrass), 0.2) << name << ": grass";
        EXPECT_GT(shareBelow(px, 0.6, isTrack), 0.05) << name << ": lane track";
        EXPECT_GT(shareBelow(px, 0.6, isWater), 0.005) << name << ": water";
    }
    EXPECT_LE(renderer_.lastStats().drawCalls, 40);
    EXPECT_GT(renderer_.lastStats().objectsCulled, 0u) << "the chunks parked in the pool are out of view";
}

TEST_F(WorldRender, ARunnerIsDrawnOnItsLane) {
    auto sim = startedRun();
    sim->wait(4.0);  // lanes near the player have sent runners out
    const int w = 800, h = 800;
    platform::Object* seen = nullptr;
    glm::vec2 at{};
    for (platform::Object* runner : sim->scene().findWithTag("Car")) {
        platform::Vec3 p = runner->transform().position();
        glm::vec2 s = project(*sim, p + platform::Vec3(0, 0.5f, 0), w, h);
        if (s.x > 40 && s.x < w - 40 && s.y > 40 && s.y < h - 40) {
            seen = runner;
            at = s;
            break;
        }
    }
    ASSERT_NE(seen, nullptr) << "no runner in view after 4 s";
    Pixels with = render(*sim, w, h, "runner_on_lane");
    seen->setActive(false);
    Pixels without = render(*sim, w, h, "runner_hidden");
    seen->setActive(true);
    int changed = 0;
    for (int y = int(at.y) - 25; y <= int(at.y) + 25; ++y)
        for (int x = int(at.x) - 25; x <= int(at.x) + 25; ++x) {
            const uint8_t *a = with.at(x, y), *b = without.at(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
        }
    EXPECT_GT(changed, 150) << "the runner at " << seen->transform().position().z << " is not drawn";
}

TEST_F(WorldRender, DrawCallsStayFewWhateverTheNumberOfRunners) {
    auto sim = startedRun();
    game::GameAssets* assets = game::GameAssets::i(sim->scene());
    ASSERT_NE(assets, nullptr);
    size_t boxesBefore = 0;
    int added = 0;
    for (int target : {0, 60, 400}) {
        for (; added < target; ++added) {
            const auto& kinds = assets->CarDictionary();
            auto kind = std::next(kinds.begin(), added % static_cast<int>(kinds.size()));
            platform::Vec3 at(float(added % 12) + 1.f, 0.f, float(added / 12 % 9) - 4.f);
            platform::Object& runner =
                sim->scene().instantiate(*assets->CarCore, at, platform::Quat{1, 0, 0, 0});
            runner.getComponent<game::CarViewSpawner>()->SpawnType = kind->second.character;
            runner.getComponent<game::CarMovement>()->Speed = 0.f;
            runner.setActive(true);
        }
        sim->runFrames(1);
        render(*sim, 640, 360, "runners_" + std::to_string(target));
        const gl::WorldFrameStats& stats = renderer_.lastStats();
        EXPECT_LE(stats.drawCalls, 40) << target << " runners";
        if (target > 0) {
            EXPECT_GT(stats.boxes, boxesBefore + 8 * (target / 2)) << "the added runners are drawn";
        }
        boxesBefore = stats.boxes;
    }
}

TEST_F(WorldRender, OnlyWhatTheCameraSeesIsSubmitted) {
    auto sim = startedRun();
    platform::Palette palette;
    gl::WorldFrameBuilder builder(palette);
    gl::WorldFrame frame;
    builder.build(sim->scene(), 16.f / 9.f, frame);
    ASSERT_TRUE(frame.view.hasCamera);
    ASSERT_GT(frame.boxes.size(), 100u);
    // Every box drawn lies near the chain in play, none in the chunks parked far behind.
    for (const auto& b : frame.boxes) {
        ASSERT_GT(b.rows[0].w, -40.f);
        ASSERT_LT(b.rows[0].w, 60.f);
    }
    EXPECT_GT(frame.objectsCulled, frame.objectsDrawn) << "most of the pool is out of view";
}

TEST_F(WorldRender, AnOpenedChestShowsItsLidRaised) {
    auto sim = startedRun();
    platform::Object* chest = platform::Resources::of(sim->scene()).findTemplate("TreasureBig");
    ASSERT_NE(chest, nullptr);
    platform::Object& big = sim->scene().instantiate(*chest, {6.f, 0.f, 0.f}, platform::Quat{1, 0, 0, 0});
    sim->runFrames(2);
    // A close look at the chest, from the side the camera follow keeps.
    platform::Object* camera = sim->scene().mainCamera();
    auto lookAtChest = [&] { camera->transform().setPosition({3.f, 3.5f, -3.f}); };
    lookAtChest();
    const int w = 640, h = 480;
    glm::vec2 lid = project(*sim, {6.f, 1.2f, 0.f}, w, h);  // above the closed chest
    Pixels closed = render(*sim, w, h, "chest_closed");
    big.getComponent<game::TreasureMovement>()->OpenTreasure();
    sim->runFrames(40);
    lookAtChest();
    Pixels open = render(*sim, w, h, "chest_open");
    int changed = 0;
    for (int y = int(lid.y) - 20; y <= int(lid.y) + 20; ++y)
        for (int x = int(lid.x) - 30; x <= int(lid.x) + 30; ++x) {
            const uint8_t *a = closed.at(x, y), *b = open.at(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
        }
    EXPECT_GT(changed, 300) << "nothing rose above the chest when it opened";
}

// The frame's instances for a scene with a camera at the origin looking along +z.
gl::WorldFrame frameOf(platform::Scene& scene) {
    platform::Palette palette;
    gl::WorldFrameBuilder builder(palette);
    gl::WorldFrame frame;
    builder.build(scene, 1.f, frame);
    return frame;
}

// Before the first chunk is placed there is no world to draw: the sky is the screens' backdrop,
// the same smooth rise from the horizon colour at the bottom to the sky colour at the top that
// the world's own sky draws; with the world, the world's renderer draws its sky itself.
TEST_F(WorldRender, BeforeThereIsAWorldTheSkyIsTheScreensBackdrop) {
    gl::UiRenderer ui;
    ASSERT_EQ(ui.init(), "");
    const int w = 320, h = 240;
    auto level = [](float c) { return static_cast<int>(std::lround(c * 255.f)); };
    const glm::vec3 top = renderer_.skyTop(), horizon = renderer_.skyHorizon();
    ASSERT_GT(std::abs(level(top.x) - level(horizon.x)) + std::abs(level(top.y) - level(horizon.y)), 20)
        << "the palette's sky should rise visibly";
    platform::Scene empty;
    OffscreenTarget target(w, h);
    target.bind();
    gl::drawWorld(renderer_, ui, empty, {0, 0, w, h});
    EXPECT_FALSE(renderer_.skyDrawn());
    Pixels px = target.read();
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        const float t = (static_cast<float>(y) + 0.5f) / h, k = t * t * (3.f - 2.f * t);
        const glm::vec3 want = horizon + (top - horizon) * k;
        for (int x : {0, w / 2, w - 1})
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(px.at(x, y)[c] - level(want[c])));
    }
    EXPECT_LE(worst, 2);

    // With the world: its renderer's own sky, behind the ground.
    auto sim = startedRun();
    gl::drawWorld(renderer_, ui, sim->scene(), {0, 0, w, h});
    EXPECT_TRUE(renderer_.skyDrawn());

    // Without the screens' renderer: the sky colour, flat.
    gl::UiRenderer notReady;
    gl::drawWorld(renderer_, notReady, empty, {0, 0, w, h});
    px = target.read();
    EXPECT_EQ(px.at(w / 2, h / 2)[0], level(top.x));
    EXPECT_EQ(px.at(w / 2, h / 2)[2], level(top.z));
}

TEST(WorldFrame, BoxesFollowTheirObjectsAndTrottersBob) {
    platform::Scene scene;
    platform::Object& eye = scene.createObject("Eye");
    eye.setTag("MainCamera");
    platform::Object& walker = scene.createObject("Walker");
    walker.transform().setLocalPosition({0.f, 0.f, 10.f});
    walker.transform().setLocalEulerAngles({0.f, 90.f, 0.f});  // its +z now points along world +x
    auto& looks = walker.addComponent<platform::Looks>();
    looks.boxes = {{{0.f, 0.5f, 0.f}, {1.f, 1.f, 2.f}, {0.f, 0.f, 0.f}, "#ff0000"}};

    gl::WorldFrame frame = frameOf(scene);
    ASSERT_EQ(frame.boxes.size(), 1u);
    const gl::BoxInstance& box = frame.boxes[0];
    EXPECT_NEAR(box.rows[0].w, 0.f, 1e-5f);  // the box's centre in the world
    EXPECT_NEAR(box.rows[1].w, 0.5f, 1e-5f);
    EXPECT_NEAR(box.rows[2].w, 10.f, 1e-5f);
    EXPECT_NEAR(box.rows[0].z, 2.f, 1e-5f);  // its long side turned with the object onto world x
    EXPECT_EQ(box.color, 0xff0000ffu);

    // A trotter rises by its bob half a stride on along its own +z, and is down again a stride on.
    looks.bob = 0.2f;
    looks.stride = 1.f;
    for (auto [x, lift] : {std::pair{0.f, 0.f}, std::pair{0.5f, 0.2f}, std::pair{1.f, 0.f}}) {
        walker.transform().setLocalPosition({x, 0.f, 10.f});
        EXPECT_NEAR(frameOf(scene).boxes[0].rows[1].w, 0.5f + lift, 1e-4f) << x;
    }
    // Behind the camera: not submitted.
    walker.transform().setLocalPosition({0.f, 0.f, -10.f});
    gl::WorldFrame behind = frameOf(scene);
    EXPECT_TRUE(behind.boxes.empty());
    EXPECT_EQ(behind.objectsCulled, 1u);
}

// The view test takes an object's size from its scale, its own and its parents': a small box
// beside the view is left out, the same box made large reaches into it and is drawn.
TEST(WorldFrame, AScaledObjectIsCulledByTheSizeItIsDrawnAt) {
    platform::Scene scene;
    platform::Object& eye = scene.createObject("Eye");
    eye.setTag("MainCamera");
    platform::Object& holder = scene.createObject("Holder");
    platform::Object& block = scene.createObject("Block");
    block.setParent(&holder);
    block.addComponent<platform::Looks>().boxes = {
        {{0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, "#ff0000"}};
    struct Case {
        platform::Vec3 own, parent;
        size_t drawn;
    };
    for (const Case& c :
         {Case{{1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}, 0}, Case{{40.f, 40.f, 40.f}, {1.f, 1.f, 1.f}, 1},
          Case{{40.f, 1.f, 1.f}, {1.f, 1.f, 1.f}, 1}, Case{{1.f, 1.f, 1.f}, {40.f, 40.f, 40.f}, 1}}) {
        holder.transform().setLocalScale(c.parent);
        // Twenty units to the side at ten ahead: beside the view, its centre too; forty times
        // larger it spans the view's middle.
        block.transform().setPosition({20.f, 0.f, 10.f});
        block.transform().setLocalScale(c.own);
        gl::WorldFrame frame = frameOf(scene);
        EXPECT_EQ(frame.objectsDrawn, c.drawn) << c.own.x << c.own.y << " under " << c.parent.x;
        EXPECT_EQ(frame.boxes.size(), c.drawn);
    }
}

TEST(WorldFrame, AnAnimalThatAppearsGrowsFromTheGroundOutOfTheHazeAndWhatWasThereStaysWhole) {
    platform::Scene scene;
    platform::Object& eye = scene.createObject("Eye");
    eye.setTag("MainCamera");
    platform::Object& runner = scene.createObject("Runner");
    runner.transform().setLocalPosition({0.f, 0.f, 10.f});
    auto& looks = runner.addComponent<platform::Looks>();
    looks.boxes = {{{0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, "#ff0000"}};
    looks.shadow = {0.5f, 0.5f};
    platform::Object& bush = scene.createObject("Bush");  // casts no shadow: never grows
    bush.transform().setLocalPosition({1.f, 0.f, 10.f});
    bush.addComponent<platform::Looks>().boxes = {
        {{0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, "#00ff00"}};

    platform::Palette palette;
    gl::WorldFrameBuilder builder(palette);
    gl::WorldFrame frame;
    // The box's height (its matrix's y scale) and the height of its centre.
    auto runnerBox = [&] {
        builder.build(scene, 1.f, frame);
        EXPECT_EQ(frame.boxes.size(), 2u);
        EXPECT_EQ(frame.shadows.size(), 1u);
        return std::pair{frame.boxes[0].rows[1].y, frame.boxes[0].rows[1].w};
    };
    EXPECT_EQ(runnerBox(), std::pair(1.f, 0.5f));  // there from the start: whole at once

    // Sent out again from its pool: it starts from (almost) nothing on the ground...
    runner.setActive(false);
    bush.setActive(false);
    builder.build(scene, 1.f, frame);
    runner.setActive(true);
    bush.setActive(true);
    auto [h0, c0] = runnerBox();
    EXPECT_LT(h0, 0.1f);
    EXPECT_LT(c0, 0.05f);
    EXPECT_EQ(frame.boxes[1].rows[1].y, 1.f) << "the bush grew";
    // ...in the haze's colour (the red box shows the pale horizon's green), the bush in its own...
    EXPECT_GT((frame.boxes[0].color >> 8) & 0xffu, 200u) << std::hex << frame.boxes[0].color;
    EXPECT_EQ(frame.boxes[1].color, 0xff00ff00u) << std::hex << frame.boxes[1].color;
    EXPECT_LT(std::hypot(frame.shadows[0].axisAX, frame.shadows[0].axisAZ), 0.05f);  // its shadow too
    // ...grows while the game runs (and not while it does not: drawing again changes nothing)...
    scene.frame(gl::WorldFrameBuilder::kGrowSeconds * 0.5f);
    auto [h1, c1] = runnerBox();
    EXPECT_GT(h1, 0.3f);
    EXPECT_LT(h1, 1.15f);
    EXPECT_EQ(runnerBox().first, h1);
    // ...and stands whole once the growing time is over, in its own colour once the haze clears.
    scene.frame(gl::WorldFrameBuilder::kGrowSeconds);
    EXPECT_EQ(runnerBox(), std::pair(1.f, 0.5f));
    scene.frame(gl::WorldFrameBuilder::kFadeSeconds);
    runnerBox();
    EXPECT_EQ(frame.boxes[0].color, 0xff0000ffu) << std::hex << frame.boxes[0].color;
}

// What the renderer keeps of the looks it drew belongs to those looks, not to the room they took:
// runners destroyed and others made in their place (the freed memory and the liveness cells
// taken again) are drawn in their own colour and grow in from the ground as new runners do; and a
// second game made where the first one was is drawn as itself.
TEST(WorldFrame, LooksMadeInTheRoomOfDestroyedOnesAreDrawnAsThemselves) {
    constexpr int kRunners = 8;
    auto runner = [](platform::Scene& scene, int i, const char* colour) -> platform::Looks& {
        platform::Object& r = scene.createObject("Runner");
        r.transform().setLocalPosition({float(i) - kRunners / 2.f, 0.f, 10.f});
        auto& looks = r.addComponent<platform::Looks>();
        looks.boxes = {{{0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, colour}};
        looks.shadow = {0.5f, 0.5f};
        return looks;
    };
    platform::Palette palette;
    gl::WorldFrameBuilder builder(palette);
    gl::WorldFrame frame;
    auto expectDrawn = [&](uint32_t colour, bool growing) {
        ASSERT_EQ(frame.boxes.size(), size_t{kRunners});
        for (const gl::BoxInstance& box : frame.boxes) {
            if (!growing) {
                EXPECT_EQ(box.color, colour);  // a new one comes out of the haze first
            }
            if (growing)
                EXPECT_LT(box.rows[1].y, 0.1f) << "a new runner starts from (almost) nothing";
            else
                EXPECT_EQ(box.rows[1].y, 1.f) << "there from the start: whole";
        }
    };

    std::optional<platform::Scene> scene(std::in_place);
    scene->createObject("Eye").setTag("MainCamera");
    std::vector<platform::Looks*> looks;
    for (int i = 0; i < kRunners; ++i) looks.push_back(&runner(*scene, i, "#ff0000"));
    builder.build(*scene, 1.f, frame);
    expectDrawn(0xff0000ffu, false);
    // Each runner destroyed and its memory freed, then a blue one made: most often in its room.
    int reused = 0;
    for (int i = 0; i < kRunners; ++i) {
        const void* was = looks[i];
        scene->destroy(looks[i]->object());
        scene->collectDestroyed();
        looks[i] = &runner(*scene, i, "#0000ff");
        reused += looks[i] == was;
    }
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator holds freed memory back
    EXPECT_GT(reused, 0) << "no looks was made where a destroyed one was: the case is not shown";
#endif
    builder.build(*scene, 1.f, frame);
    expectDrawn(0xffff0000u, true);
    scene->frame(gl::WorldFrameBuilder::kFadeSeconds);
    builder.build(*scene, 1.f, frame);
    expectDrawn(0xffff0000u, false);

    // A new game in the old one's room: the same addresses, the same cells, the same generations.
    scene.reset();
    scene.emplace();
    scene->createObject("Eye").setTag("MainCamera");
    for (int i = 0; i < kRunners; ++i) runner(*scene, i, "#00ff00");
    builder.build(*scene, 1.f, frame);
    expectDrawn(0xff00ff00u, false);
}

TEST(WorldRendererErrors, EachFailureIsOneMessage) {
    std::string why;
    ASSERT_TRUE(testing_support::glContext(&why)) << why;

    // A shader that fails to compile names itself, its stage and the driver's reason.
    const char* vs = "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fs =
        "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(nope); }\n";
    std::string error;
    EXPECT_EQ(gl::buildProgram("probe shader", vs, fs, &error), 0u);
    EXPECT_EQ(error.rfind("probe shader: the fragment shader failed to compile: ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("probe shader: the fragment shader failed to compile: ").size() + 3);

    gl::WorldRenderer renderer;
    gl::WorldRendererOptions options;
    options.paletteFile = "/no/such/palette.json";
    EXPECT_EQ(renderer.init(options), "WorldRenderer: /no/such/palette.json: cannot open the palette file");
    EXPECT_FALSE(renderer.ready());

    // Without a context: a message, and drawing does nothing.
    testing_support::releaseGlContext();
    EXPECT_EQ(renderer.init(), "WorldRenderer: no current GL context (create the window's context first)");
    EXPECT_EQ(gl::buildProgram("probe shader", vs, fs, &error), 0u);
    EXPECT_EQ(error, "probe shader: no current GL context");
    platform::Scene scene;
    renderer.draw(scene, {0, 0, 64, 64});
    EXPECT_EQ(renderer.lastStats().drawCalls, 0);
    ASSERT_TRUE(testing_support::glContext(&why));
}

}  // namespace
