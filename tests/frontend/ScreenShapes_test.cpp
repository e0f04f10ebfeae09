// The shipped screens on screens of every shape, as the simulator's layout report gives them (the
// window and the phone's library print the same report): full-screen layers and the title's tap
// area reach every edge, the lives, coins and score keep to the top corners and centre inside the
// safe area, and the rest stays centred at its reference size.
#include "frontend/Simulator.h"

#include "platform/ui/RectTransform.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>

namespace {

struct Box {
    double x = 0, y = 0, width = 0, height = 0;  // pixels, origin at the bottom-left
    double right() const { return x + width; }
    double top() const { return y + height; }
};

struct Shape {
    int width, height;
    platform::Screen::Insets insets;
};

std::ostream& operator<<(std::ostream& os, const Shape& s) {
    return os << s.width << "x" << s.height << " insets " << s.insets.left << "," << s.insets.top << ","
              << s.insets.right << "," << s.insets.bottom;
}

struct Launched {
    std::unique_ptr<testing_support::ShippedGame> game;
    nlohmann::ordered_json layout;

    explicit Launched(const Shape& s) {
        frontend::SimOptions options = testing_support::shippedOptions();
        options.screenWidth = s.width;
        options.screenHeight = s.height;
        options.safeArea[0] = s.insets.left;
        options.safeArea[1] = s.insets.top;
        options.safeArea[2] = s.insets.right;
        options.safeArea[3] = s.insets.bottom;
        game = std::make_unique<testing_support::ShippedGame>(options);
        if (!game->started) ADD_FAILURE() << game->error;
        game->sim.runLine("wait 1.2", 1);  // the title has come in
        layout = game->sim.layoutState();
    }
    // The element at `path` (names from the root), which must be on the screen.
    Box at(const std::string& path) const {
        for (const auto& e : layout["elements"])
            if (e["path"] == path) return {e["x"], e["y"], e["width"], e["height"]};
        ADD_FAILURE() << path << " is not on the screen: " << layout.dump();
        return {};
    }
};

TEST(ScreenShapes, LayersReachEveryEdgeAndTheHudKeepsToTheSafeAreasTopCorners) {
    const Shape shapes[] = {
        {1080, 1920, {}},
        {390, 844, {}},
        {540, 960, {}},
        {1280, 720, {}},
        {2560, 1080, {}},
        {390, 844, {0.f, 47.f, 0.f, 34.f}},    // a phone's notch and home bar
        {1280, 720, {44.f, 0.f, 44.f, 21.f}},  // the same phone turned on its side
    };
    for (const Shape& s : shapes) {
        Launched game(s);
        const double w = s.width, h = s.height;
        const double left = s.insets.left, right = w - s.insets.right, top = h - s.insets.top;
        // The layout's unit in pixels: the 1080 x 1920 box fits the screen whole.
        const double unit = std::min(w / 1080.0, h / 1920.0);
        for (const char* layer : {"Canvas/GameCanvas/CheckLifeView", "Canvas/GameCanvas/Title/TitleButton"}) {
            const Box b = game.at(layer);
            EXPECT_NEAR(b.x, 0, 0.5) << s << " " << layer;
            EXPECT_NEAR(b.y, 0, 0.5) << s << " " << layer;
            EXPECT_NEAR(b.right(), w, 0.5) << s << " " << layer;
            EXPECT_NEAR(b.top(), h, 0.5) << s << " " << layer;
        }
        // The panels sit inside the safe area, a small margin (under 40 layout units) from its
        // edges: in the corners, not in a column in the middle.
        const Box coins = game.at("Canvas/GameCanvas/CoinPanel");
        EXPECT_LE(coins.right(), right + 0.01) << s;
        EXPECT_GT(coins.right(), right - 40 * unit) << s;
        EXPECT_LE(coins.top(), top + 0.01) << s;
        EXPECT_GT(coins.top(), top - 40 * unit) << s;
        const Box lives = game.at("Canvas/GameCanvas/LivesPanel");
        EXPECT_GE(lives.x, left - 0.01) << s;
        EXPECT_LT(lives.x, left + 40 * unit) << s;
        EXPECT_LE(lives.top(), top + 0.01) << s;
        EXPECT_GT(lives.top(), top - 40 * unit) << s;
        const Box score = game.at("Canvas/GameCanvas/Score");
        EXPECT_NEAR(score.x + score.width / 2, (left + right) / 2, 0.5) << s;
        EXPECT_LE(score.top(), top + 0.01) << s;
        EXPECT_GT(score.top(), top - 120 * unit) << s;
        // The check-life button stays in the middle at the layout's size.
        const Box check = game.at("Canvas/GameCanvas/CheckLifeView/CheckLifeButton");
        EXPECT_NEAR(check.x + check.width / 2, w / 2, 0.5) << s;
        EXPECT_NEAR(check.width, 520 * unit, 0.5) << s;
    }
}

TEST(ScreenShapes, TheReferenceScreenKeepsTheLayoutOfItsSceneData) {
    Launched game({1080, 1920, {}});
    const Box coins = game.at("Canvas/GameCanvas/CoinPanel");
    EXPECT_EQ(coins.x, 920 - 130);
    EXPECT_EQ(coins.y, 1840 - 45);
    const Box settings = game.at("Canvas/GameCanvas/SettingsButton");
    EXPECT_EQ(settings.x, 170 - 140);
    EXPECT_EQ(settings.y, 100 - 55);
}

// A coin flies to the coin panel where it is drawn: the panel's place on the screen is its place
// in the world of the canvas too.
TEST(ScreenShapes, OnAWideScreenACoinFliesToThePanelInTheCorner) {
    Launched game({1280, 720, {}});
    ASSERT_TRUE(game.game->sim.runLine("call GameSystem GameSystemExample GiveCoin 5", 2));
    platform::Object* panel = game.game->sim.scene().find("Canvas/GameCanvas/CoinPanel");
    ASSERT_NE(panel, nullptr);
    const platform::Rect target = panel->getComponent<platform::RectTransform>()->canvasRect();
    platform::Rect last{};
    int frames = 0;
    for (; frames < 600; ++frames) {
        platform::Object* fly = nullptr;
        game.game->sim.scene().forEachObject([&](platform::Object& o) {
            if (!fly && o.name().rfind("CoinGet", 0) == 0 && o.parent()) fly = &o;
        });
        if (!fly) break;
        last = fly->getComponent<platform::RectTransform>()->canvasRect();
        game.game->sim.runLine("frames 1", 3);
    }
    ASSERT_GT(frames, 0) << "no fly-in";
    ASSERT_LT(frames, 600) << "the fly-in never landed";
    const double dx = (last.x + last.width / 2) - (target.x + target.width / 2);
    const double dy = (last.y + last.height / 2) - (target.y + target.height / 2);
    EXPECT_LT(std::hypot(dx, dy), 100.0) << "landed at " << last.x << "," << last.y;
    EXPECT_GT(target.x, 3000.f) << "the panel is not in the wide screen's corner";
}

}  // namespace
