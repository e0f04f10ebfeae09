// The screens' renderer on a real GL context with the shipped scene: pictures are painted at the
// size the window shows them, painted again larger when the window grows (never smaller when it
// shrinks), and the atlases grow from their small start to hold what a large screen shows.
#include "backends/gl/GlTestContext.h"
#include "backends/gl/UiRenderer.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <sstream>

using testing_support::OffscreenTarget;

namespace {

std::unique_ptr<frontend::Simulator> titleScreen(int width, int height, std::ostream& sink) {
    frontend::SimOptions o = testing_support::shippedOptions();
    o.screenWidth = width;
    o.screenHeight = height;
    auto sim = std::make_unique<frontend::Simulator>(o, sink);
    std::string error;
    EXPECT_TRUE(sim->start(&error)) << error;
    sim->wait(1.2);
    return sim;
}

TEST(UiRender, PicturesArePaintedAtTheSizeTheWindowShowsThem) {
    std::string why;
    ASSERT_TRUE(testing_support::glContext(&why)) << "no GL context under the virtual screen: " << why;
    gl::UiRenderer ui;
    ASSERT_EQ(ui.init(), "");
    const int startW = ui.spriteAtlasWidth(), startH = ui.spriteAtlasHeight();
    std::ostringstream sink;
    auto draw = [&](int w, int h) {
        auto sim = titleScreen(w, h, sink);
        OffscreenTarget target(w, h);
        target.bind();
        ui.draw(sim->scene(), w, h);
        return target.read();
    };
    // 540 x 960 shows the 1080 x 1920 layout at half size: the 800 x 300 title at 400 x 150,
    // painted a little larger at most.
    draw(540, 960);
    auto [w1, h1] = ui.paintedSize("title_en");
    EXPECT_GE(w1, 400);
    EXPECT_LE(w1, 480);
    EXPECT_GE(h1, 150);
    // Full size: painted again, at its natural size, into an atlas grown to hold it all.
    testing_support::Pixels big = draw(1080, 1920);
    auto [w2, h2] = ui.paintedSize("title_en");
    EXPECT_GE(w2, 800);
    EXPECT_LE(w2, 960);
    EXPECT_GT(ui.spriteAtlasWidth() * ui.spriteAtlasHeight(), startW * startH);
    testing_support::writeShot(big, "ui_title_1080x1920");
    // The title is drawn from the new atlas: its lettering's colours (under the check-life
    // view's shade), around layout (540, 1520).
    int coloured = 0;
    for (int y = 1400; y < 1640; y += 2)
        for (int x = 200; x < 880; x += 2) {
            const uint8_t* p = big.at(x, y);
            coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
        }
    EXPECT_GT(coloured, 3000);
    // Smaller again: the sharper picture stays, nothing is painted anew.
    draw(540, 960);
    EXPECT_EQ(ui.paintedSize("title_en"), std::make_pair(w2, h2));
}

}  // namespace
