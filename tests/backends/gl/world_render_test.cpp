// The world renderer on a real GL context: the shipped scene, loaded and run as the game runs
// it (through the simulator), drawn into an offscreen framebuffer and read back.
#include "backends/gl/GlTestContext.h"
#include "backends/gl/GlUtil.h"
#include "backends/gl/WorldRenderer.h"
#include "frontend/Simulator.h"
#include "game/rewards/TreasureMovement.h"
#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <sstream>

using testing_support::OffscreenTarget;
using testing_support::Pixels;

namespace {

class WorldRender : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(testing_support::glContext(&why)) << "no GL context under the virtual screen: " << why;
    }

    // The shipped scene, past the life gate and the start of a run.
    std::unique_ptr<frontend::Simulator> startedRun(uint64_t seed = 7) {
        frontend::SimOptions o;
        o.quiet = true;
        o.seed = seed;
        auto sim = std::make_unique<frontend::Simulator>(o, sink_);
        std::string error;
        EXPECT_TRUE(sim->start(&error)) << error;
        sim->wait(1.0);
        EXPECT_EQ(sim->press("CheckLifeButton"), "");
        sim->wait(0.5);
        EXPECT_EQ(sim->press("TitleButton"), "");
        sim->wait(0.5);
        return sim;
    }

    Pixels render(frontend::Simulator& sim, int w, int h, const std::string& shot = {}) {
        if (!renderer_.ready()) {
            std::string err = renderer_.init();
            EXPECT_EQ(err, "");
        }
        OffscreenTarget target(w, h);
        target.bind();
        renderer_.draw(sim.scene(), {0, 0, w, h});
        Pixels p = target.read();
        if (!shot.empty()) testing_support::writeShot(p, shot);
        return p;
    }

    std::ostringstream sink_;
    gl::WorldRenderer renderer_;
};

TEST_F(WorldRender, ShotsOfARun) {
    auto sim = startedRun();
    render(*sim, 540, 960, "portrait_start");
    render(*sim, 1280, 720, "landscape_start");
    for (int i = 0; i < 6; ++i) {
        sim->swipe("up");
        sim->wait(0.4);
    }
    render(*sim, 540, 960, "portrait_hops");
    EXPECT_LE(renderer_.lastStats().drawCalls, 40);
}

TEST_F(WorldRender, Gallery) {
    auto sim = startedRun();
    auto& scene = sim->scene();
    const char* names[] = {"Pig", "Sheep", "Horse", "Alpaca", "Cow", "Goat"};
    float x = 3.f;
    for (const char* n : names) {
        platform::Object* t = platform::Resources::global().findTemplate(n);
        ASSERT_TRUE(t) << n;
        scene.instantiate(*t, {x, -0.5f, -1.5f}, platform::Quat{1, 0, 0, 0});
        x += 1.4f;
    }
    const char* others[] = {"TreasureBig", "TreasureSmall", "Tree", "Bush"};
    x = 6.f;
    for (const char* n : others) {
        platform::Object* t = platform::Resources::global().findTemplate(n);
        ASSERT_TRUE(t) << n;
        scene.instantiate(*t, {x, 0.f, 1.5f}, platform::Quat{1, 0, 0, 0});
        x += 1.5f;
    }
    sim->runFrames(2);
    platform::Object* cam = scene.mainCamera();
    cam->transform().setPosition({3.5f, 4.5f, -4.5f});
    render(*sim, 1280, 720, "gallery");
    // Open the chests and look again.
    for (auto* o : scene.findWithTag("Treasure"))
        if (auto* m = o->getComponent<game::TreasureMovement>()) m->OpenTreasure();
    sim->runFrames(40);
    cam->transform().setPosition({3.5f, 4.5f, -4.5f});
    render(*sim, 1280, 720, "gallery_open");
}

}  // namespace
