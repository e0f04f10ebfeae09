// The digests of a prepared frame, which let the window leave a frame undrawn when it would look
// like the one on the screen: equal for frames that look the same, different as soon as anything
// drawn changes (a runner moving, a text, the window's size).
#include "backends/gl/GlTestContext.h"
#include "backends/gl/UiRenderer.h"
#include "backends/gl/WorldRenderer.h"
#include "platform/core/Scene.h"
#include "platform/ui/Text.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(FrameDigest, FramesThatLookTheSameShareADigestAndAnythingDrawnThatChangesChangesIt) {
    std::string why;
    ASSERT_TRUE(testing_support::glContext(&why)) << "no GL context under the virtual screen: " << why;
    gl::WorldRenderer world;
    gl::UiRenderer ui;
    ASSERT_EQ(world.init(), "");
    ASSERT_EQ(ui.init(), "");
    testing_support::ShippedGame game;
    ASSERT_TRUE(game.started) << game.error;
    frontend::Simulator& sim = game.sim;
    auto digests = [&](int w = 540, int h = 960) {
        ui.prepare(sim.scene(), w, h);
        world.prepare(sim.scene(), {0, 0, w, h});
        return std::pair{world.frameDigest(), ui.frameDigest()};
    };

    sim.wait(1.2);  // the title, runners crossing
    const auto title = digests();
    EXPECT_EQ(digests(), title) << "nothing ran, nothing changed";
    sim.wait(0.1);
    EXPECT_NE(digests().first, title.first) << "the runners moved";
    EXPECT_NE(digests(400, 800), digests()) << "another size";

    // A run paused by its own button: its world stands still, and so does its pause screen.
    ASSERT_EQ(sim.press("CheckLifeButton"), "");
    sim.wait(0.5);
    ASSERT_EQ(sim.press("TitleButton"), "");
    sim.wait(1.0);
    ASSERT_EQ(sim.press("PauseButton"), "");
    sim.wait(1.0);
    const auto paused = digests();
    sim.wait(1.0);
    EXPECT_EQ(digests(), paused) << "a second on the pause screen changed the picture";

    // A text on the screen that changes, and changes back.
    platform::Text* label = nullptr;
    sim.scene().forEachObject([&](platform::Object& o) {
        if (auto* t = o.getComponent<platform::Text>();
            t && !label && o.activeInHierarchy() && !t->text.empty())
            label = t;
    });
    ASSERT_NE(label, nullptr);
    const std::string was = label->text;
    label->text = was + "!";
    EXPECT_NE(digests().second, paused.second) << "a text changed: '" << was << "'";
    label->text = was;
    EXPECT_EQ(digests(), paused);
}

}  // namespace
